// Under the object browser in the wide layout: the live chart of the trend's series, or a hint
// while it follows none.
import type { TrendStore } from "../trend/TrendStore";
import { TrendChart } from "./lazyViews";

export type TrendPanelProps = Pick<
  TrendStore,
  "series" | "hasSeries" | "remove" | "windowSec" | "setWindowSec" | "pollMs" | "setPollMs" | "setSource"
> & { height: number };

export function TrendPanel(trend: TrendPanelProps) {
  return (
    <div className="trend-panel" style={{ height: trend.height }}>
      {trend.hasSeries ? (
        <TrendChart
          series={trend.series.map((s) => ({
            id: s.key,
            name: s.name,
            color: s.color,
            source: s.source,
            points: s.points,
          }))}
          onRemove={trend.remove}
          windowSec={trend.windowSec}
          onWindowChange={trend.setWindowSec}
          pollMs={trend.pollMs}
          onPollMsChange={trend.setPollMs}
          onSourceChange={trend.setSource}
          theme="dark"
        />
      ) : (
        <div className="trend-hint">Click the chart icon on an object to add it to the trend</div>
      )}
    </div>
  );
}
