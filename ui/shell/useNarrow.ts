import { useEffect, useState } from "react";

export const NarrowBelow = 768;

export function isNarrow(width: number): boolean {
  return width < NarrowBelow;
}

export function useNarrow(): boolean {
  const [narrow, setNarrow] = useState(() => isNarrow(window.innerWidth));
  useEffect(() => {
    const onResize = () => setNarrow(isNarrow(window.innerWidth));
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return narrow;
}
