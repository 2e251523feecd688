// Placeholder with the inputs the main window passes; the browser replaces it.
export interface BacnetObjectInfo {
  object_type: string;
  object_instance: number;
  object_name?: string;
}

export interface TrendObject {
  type: string;
  instance: number;
}

export interface ObjectBrowserProps {
  onObjectSelect?: (object: BacnetObjectInfo) => void;
  trendKeys: ReadonlySet<string>;
  onToggleTrend?: (obj: TrendObject, name: string) => void;
}

export function ObjectBrowser(_props: ObjectBrowserProps) {
  return <div className="placeholder-view">Object browser</div>;
}
