// A trend log's records as a line chart, made afresh for every record list.
import { useLayoutEffect, useRef, useState } from "react";
import type { LogRecord } from "../bridge/types";
import { chartColours, chartOptions, crosshairStyle, fitRange } from "./chart";
import { trendLogPoints } from "./trendLog";
import uPlot from "./uplot";

export const TrendLogLineColor = "#3b82f6";
export const TrendLogRightOffset = 5;

export function TrendLogChart({ records }: { records: LogRecord[] }) {
  const area = useRef<HTMLDivElement>(null);
  const [crosshair, setCrosshair] = useState<Record<string, string>>({});

  // Made afresh for every record list, and removed with the view.
  useLayoutEffect(() => {
    const el = area.current!;
    const colours = chartColours();
    setCrosshair(crosshairStyle(colours));
    const points = trendLogPoints(records);
    const data: uPlot.AlignedData = [points.map((p) => p[0]), points.map((p) => p[1])];
    const u = new uPlot(
      chartOptions({
        colours,
        width: el.clientWidth,
        height: el.clientHeight,
        lines: [{ label: "Value", color: TrendLogLineColor }],
        onTimeRange: () => undefined,
      }),
      data,
      el,
    );
    const range = fitRange(data[0], TrendLogRightOffset);
    if (range) u.setScale("x", range);
    const resize =
      typeof ResizeObserver === "undefined"
        ? null
        : new ResizeObserver(() => u.setSize({ width: el.clientWidth, height: el.clientHeight }));
    resize?.observe(el);
    return () => {
      resize?.disconnect();
      u.destroy();
    };
  }, [records]);

  return <div ref={area} className="trend-log-chart" role="img" aria-label="Trend log chart" style={crosshair} />;
}
