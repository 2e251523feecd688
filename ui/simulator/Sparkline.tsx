import { SparklineBox, sparklinePoints } from "./panel";

export interface SparklineProps {
  data: readonly number[];
  color: string;
}

/** A small line of recent values, stretched to the width it is given. */
export function Sparkline({ data, color }: SparklineProps) {
  const points = sparklinePoints(data);
  if (points === null) return <svg className="sparkline" aria-hidden="true" />;
  return (
    <svg
      className="sparkline"
      viewBox={`0 0 ${SparklineBox.width} ${SparklineBox.height}`}
      preserveAspectRatio="none"
      aria-hidden="true"
    >
      <polyline points={points} fill="none" stroke={color} strokeWidth={1.5} vectorEffect="non-scaling-stroke" />
    </svg>
  );
}
