import { describe, expect, it } from "vitest";
import { connectConfig, connectFailureLine } from "./actions";
import type { ConnectAttempt } from "./ConnectionStore";

const target = { ip: "127.0.0.1", port: 47809, deviceId: 77 };

describe("connectConfig", () => {
  it("joins address and instance for the id and sends no poll interval", () => {
    expect(connectConfig({ ip: "192.168.1.10", port: 47808, deviceId: 100 })).toEqual({
      id: "192.168.1.10:100",
      ip: "192.168.1.10",
      port: 47808,
      device_id: 100,
    });
  });
});

describe("connectFailureLine", () => {
  const native = "Connection failed: No BACnet response from 127.0.0.1:47809 (device 77) within 3s: Timeout: t";
  it.each<[ConnectAttempt, string]>([
    [{ ok: false, cancelled: false, error: native }, native],
    [{ ok: false, cancelled: true, error: native }, native],
    [
      { ok: false, cancelled: false, error: "Invalid config: invalid socket address syntax" },
      "Connection failed: Invalid config: invalid socket address syntax",
    ],
    [
      { ok: false, cancelled: false, error: "invalid value for argument config.port" },
      "Connection failed: invalid value for argument config.port",
    ],
    [
      { ok: false, cancelled: true, error: null },
      "Connection cancelled: 127.0.0.1:47809 (device 77) answered late and was disconnected",
    ],
  ])("%j", (attempt, line) => expect(connectFailureLine(attempt, target)).toBe(line));
});
