// The object browser's state: the objects of the last browse, the open groups, the selection and
// the properties read for it.
import { useState } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { BacnetObjectDetail, BacnetObjectInfo, BacnetPropertyEntry } from "../bridge/types";
import { groupObjects } from "./tree";
import { writeNumber, type BacnetValueCase } from "./values";

/** The selected object; the Device inspector's selection has no instance of its own. */
export interface Selection {
  type: string;
  instance: number | null;
}

export const DeviceType = "device";
const noProperties: BacnetPropertyEntry[] = [];

export type ObjectBrowserState = ReturnType<typeof useObjectBrowser>;

export function useObjectBrowser(onObjectSelect?: (object: BacnetObjectInfo) => void) {
  const { commands } = useNative();
  const [objects, setObjects] = useState<BacnetObjectInfo[]>([]);
  const [browsing, setBrowsing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [detail, setDetail] = useState<BacnetObjectDetail | null>(null);
  const [loading, setLoading] = useState(false);
  // Each selection and each browse starts a round; answers for an older one are not shown.
  const answers = useAnswerGuard();
  const properties = detail ? detail.properties : noProperties;

  const browse = async () => {
    answers.next();
    setBrowsing(true);
    setError(null);
    setObjects([]);
    setSelection(null);
    setDetail(null);
    setLoading(false);
    try {
      setObjects(await commands.browseObjects());
    } catch (e) {
      setError(errorText(e));
    }
    setBrowsing(false);
  };

  const toggleGroup = (type: string) => {
    setExpanded((set) => {
      const next = new Set(set);
      if (!next.delete(type)) next.add(type);
      return next;
    });
  };

  const select = async (o: BacnetObjectInfo) => {
    const stillCurrent = answers.next();
    setSelection({ type: o.object_type, instance: o.object_instance });
    setLoading(true);
    setDetail(null);
    let answer: BacnetObjectDetail | null = null;
    try {
      answer = await commands.readObjectProperties(o.object_type, o.object_instance);
    } catch {
      // A failed read shows no properties and no message.
    }
    if (stillCurrent()) {
      setDetail(answer);
      setLoading(false);
    }
    onObjectSelect?.(o);
  };

  const inspectDevice = () => {
    answers.next();
    setSelection({ type: DeviceType, instance: null });
    setLoading(false);
    setDetail(null);
  };

  const write = async (propertyName: string, valueText: string, valueCase: BacnetValueCase) => {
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
      const answer = await commands.readObjectProperties(type, instance);
      if (stillCurrent()) setDetail(answer);
    } catch (e) {
      setError(errorText(e));
    }
  };

  return {
    objects,
    groups: groupObjects(objects),
    browsing,
    error,
    selection,
    expanded,
    detail,
    properties,
    loading,
    browse,
    toggleGroup,
    select,
    inspectDevice,
    write,
  };
}
