import { act, cleanup, render, screen } from "@testing-library/react";
import { useState, type ComponentType } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { lazyView } from "./lazyViews";

type Props = { text: string };
const Text = ({ text }: Props) => <p>{text}</p>;

afterEach(cleanup);

describe("lazyView", () => {
  it("draws nothing in its place until its chunk has come, then the view; one fetch however often asked", async () => {
    let arrive!: (view: ComponentType<Props>) => void;
    const load = vi.fn(() => new Promise<ComponentType<Props>>((resolve) => (arrive = resolve)));
    const View = lazyView(load);
    render(
      <div>
        <span>before</span>
        <View text="hello" />
      </div>,
    );
    void View.preload();
    expect(document.body.textContent).toBe("before");
    await act(async () => arrive(Text));
    expect(screen.getByText("hello")).toBeTruthy();
    expect(load).toHaveBeenCalledOnce();
  });

  it("a view whose chunk came ahead draws in the same render, and keeps its state as it is drawn again", async () => {
    function Counter({ text }: Props) {
      const [n, setN] = useState(0);
      return (
        <button type="button" onClick={() => setN(n + 1)}>
          {text} {n}
        </button>
      );
    }
    const View = lazyView(async () => Counter);
    await View.preload();
    const { rerender } = render(<View text="count" />);
    act(() => screen.getByRole("button").click());
    rerender(<View text="count" />);
    expect(screen.getByRole("button").textContent).toBe("count 1");
  });
});
