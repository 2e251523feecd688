// The object browser's requests: the browse, the selected object's properties and a write.
import { useReducer } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { BacnetObjectDetail, BacnetObjectInfo } from "../bridge/types";
import { initialObjectBrowser, objectBrowserReducer, type ObjectBrowserState } from "./objectBrowserState";
import { writeNumber, type BacnetValueCase } from "./values";

export interface ObjectBrowserActions {
  browse(): Promise<void>;
  toggleGroup(type: string): void;
  select(o: BacnetObjectInfo): Promise<void>;
  inspectDevice(): void;
  write(propertyName: string, valueText: string, valueCase: BacnetValueCase): Promise<void>;
}

export function useObjectBrowser(
  onObjectSelect?: (object: BacnetObjectInfo) => void,
): ObjectBrowserState & ObjectBrowserActions {
  const { commands } = useNative();
  const [state, dispatch] = useReducer(objectBrowserReducer, initialObjectBrowser);
  // Each selection and each browse starts a round; answers for an older one are not shown.
  const answers = useAnswerGuard();

  const browse = async () => {
    answers.next();
    dispatch({ type: "browseStarted" });
    try {
      dispatch({ type: "browsed", objects: await commands.browseObjects() });
    } catch (e) {
      dispatch({ type: "browseFailed", error: errorText(e) });
    }
  };

  const select = async (o: BacnetObjectInfo) => {
    const stillCurrent = answers.next();
    dispatch({ type: "selected", selection: { type: o.object_type, instance: o.object_instance } });
    let detail: BacnetObjectDetail | null = null;
    try {
      detail = await commands.readObjectProperties(o.object_type, o.object_instance);
    } catch {
      // A failed read shows no properties and no message.
    }
    if (stillCurrent()) dispatch({ type: "propertiesRead", detail });
    onObjectSelect?.(o);
  };

  const inspectDevice = () => {
    answers.next();
    dispatch({ type: "deviceSelected" });
  };

  const write = async (propertyName: string, valueText: string, valueCase: BacnetValueCase) => {
    const { selection } = state;
    if (!selection || selection.instance === null) return;
    const value = writeNumber(valueText, valueCase);
    if (Number.isNaN(value)) return;
    const { type, instance } = selection;
    const stillCurrent = answers.current();
    try {
      await commands.writeTag(
        { name: propertyName, object_type: type, object_instance: instance, property: propertyName },
        { Float64: value },
      );
      const detail = await commands.readObjectProperties(type, instance);
      if (stillCurrent()) dispatch({ type: "reread", detail });
    } catch (e) {
      dispatch({ type: "writeFailed", error: errorText(e) });
    }
  };

  return {
    ...state,
    browse,
    toggleGroup: (objectType) => dispatch({ type: "groupToggled", objectType }),
    select,
    inspectDevice,
    write,
  };
}
