import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { WriteValueDialog } from "./WriteValueDialog";

afterEach(cleanup);

const write = () => screen.getByText("Write") as HTMLButtonElement;

describe("WriteValueDialog", () => {
  it("starts at Float64 with an empty, focused value and a disabled Write", () => {
    render(<WriteValueDialog address="Setpoint" onSubmit={vi.fn()} onCancel={vi.fn()} />);
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("float64");
    const input = screen.getByPlaceholderText("Enter value");
    expect(document.activeElement).toBe(input);
    expect(write().disabled).toBe(true);
    expect(write().style.opacity).toBe("0.4");
    expect(screen.getByRole("dialog", { name: "Write value" })).toBeTruthy();
    expect(screen.getByText("Setpoint")).toBeTruthy();
  });

  it("submits the text as typed with the type's value", () => {
    const onSubmit = vi.fn();
    render(<WriteValueDialog onSubmit={onSubmit} onCancel={vi.fn()} />);
    fireEvent.change(screen.getByPlaceholderText("Enter value"), { target: { value: " 21.5" } });
    fireEvent.click(write());
    expect(onSubmit).toHaveBeenCalledWith(" 21.5", "float64");
  });

  it("bool enables Write before a choice and submits the empty text", () => {
    const onSubmit = vi.fn();
    render(<WriteValueDialog onSubmit={onSubmit} onCancel={vi.fn()} />);
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "bool" } });
    expect(write().disabled).toBe(false);
    fireEvent.click(write());
    expect(onSubmit).toHaveBeenLastCalledWith("", "bool");
    fireEvent.click(screen.getByText("True"));
    fireEvent.click(write());
    expect(onSubmit).toHaveBeenLastCalledWith("true", "bool");
  });

  it("cancels on the backdrop and Cancel, not inside", () => {
    const onCancel = vi.fn();
    render(<WriteValueDialog onSubmit={vi.fn()} onCancel={onCancel} />);
    fireEvent.click(screen.getByRole("dialog"));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("dialog").parentElement!);
    fireEvent.click(screen.getByText("Cancel"));
    expect(onCancel).toHaveBeenCalledTimes(2);
  });
});
