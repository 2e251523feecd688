import type { BacnetObjectInfo } from "../bridge/types";
import "./browser.css";
import { ObjectInspectorPane, type DialogOpeners } from "./ObjectInspectorPane";
import { ObjectTree } from "./ObjectTree";
import type { TrendObject } from "./tree";
import { useObjectBrowser } from "./useObjectBrowser";

export interface ObjectBrowserProps extends DialogOpeners {
  onObjectSelect?: (object: BacnetObjectInfo) => void;
  trendKeys: ReadonlySet<string>;
  onToggleTrend?: (obj: TrendObject, name: string) => void;
}

export function ObjectBrowser({
  onObjectSelect,
  trendKeys,
  onToggleTrend,
  onOpenTrendLog,
  onOpenSchedule,
}: ObjectBrowserProps) {
  const browser = useObjectBrowser(onObjectSelect);
  return (
    <div className="object-browser">
      <ObjectTree {...browser} trendKeys={trendKeys} onToggleTrend={onToggleTrend} />
      <ObjectInspectorPane {...browser} onOpenTrendLog={onOpenTrendLog} onOpenSchedule={onOpenSchedule} />
    </div>
  );
}
