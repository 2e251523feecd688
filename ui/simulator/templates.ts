import type { SimPointDef } from "../bridge/types";
import { WritableObjectTypes } from "../browser/objectTypes";
import { TemplateNames, type TemplateKey } from "./templateNames";

export { TemplateKeys, type TemplateKey } from "./templateNames";

/** One point of a built-in template. */
export interface TemplatePoint {
  key: string;
  label: string;
  object_type: string;
  object_instance: number;
  /** Only the tags table shows it; the device is not told. */
  property: "presentValue";
  base: number;
  variance: number;
  noise: number;
  /** Milliseconds. */
  period: number;
  min?: number;
  max?: number;
  decimals?: number;
  unit?: string;
  isBool?: boolean;
}

export interface SimulationTemplate {
  name: string;
  description: string;
  points: TemplatePoint[];
}

// The columns of the tables below, in this order.
type Row = [
  key: string,
  label: string,
  objectType: string,
  instance: number,
  base: number,
  variance: number,
  noise: number,
  period: number,
  min: number | null,
  max: number | null,
  decimals: number | null,
  unit: string | null,
  isBool: boolean,
];

function point([
  key,
  label,
  object_type,
  object_instance,
  base,
  variance,
  noise,
  period,
  min,
  max,
  decimals,
  unit,
  isBool,
]: Row): TemplatePoint {
  const p: TemplatePoint = {
    key,
    label,
    object_type,
    object_instance,
    property: "presentValue",
    base,
    variance,
    noise,
    period,
  };
  if (min !== null) p.min = min;
  if (max !== null) p.max = max;
  if (decimals !== null) p.decimals = decimals;
  if (unit !== null) p.unit = unit;
  if (isBool) p.isBool = true;
  return p;
}

const _ = null;

/** The built-in templates, in the order of the template list. */
export const SimulationTemplates: Record<TemplateKey, SimulationTemplate> = {
  ahu: {
    name: TemplateNames.ahu,
    description: "Typical rooftop AHU with supply/return temp, fan, damper, filter",
    points: (
      [
        ["supply_temp", "SupplyTemp", "analogInput", 1, 22.5, 0.4, 0.1, 30000, 18, 28, 1, "°C", false],
        ["return_temp", "ReturnTemp", "analogInput", 2, 24.1, 0.3, 0.1, 35000, 20, 28, 1, "°C", false],
        ["outdoor_temp", "OutdoorTemp", "analogInput", 3, 18.3, 0.2, 0.05, 60000, 10, 25, 1, "°C", false],
        ["supply_pressure", "SupplyPressure", "analogInput", 4, 245, 8, 2, 20000, 200, 300, 0, "Pa", false],
        ["fan_speed", "FanSpeed", "analogInput", 5, 1450, 15, 5, 25000, 1400, 1500, 0, "RPM", false],
        ["fan_status", "FanStatus", "binaryInput", 1, 1, 0, 0, 100000, _, _, _, _, true],
        ["filter_status", "FilterOK", "binaryInput", 2, 1, 0, 0, 100000, _, _, _, _, true],
        ["setpoint", "TempSetpoint", "analogValue", 1, 23, 0, 0, 100000, _, _, 1, "°C", false],
        ["damper_pos", "DamperPosition", "analogValue", 2, 45, 5, 1, 40000, 0, 100, 1, "%", false],
      ] satisfies Row[]
    ).map(point),
  },
  chiller: {
    name: TemplateNames.chiller,
    description: "Centrifugal chiller with chilled/condenser water, compressor",
    points: (
      [
        ["chw_supply", "CHW_Supply", "analogInput", 1, 7.2, 0.3, 0.1, 25000, 5, 10, 1, "°C", false],
        ["chw_return", "CHW_Return", "analogInput", 2, 12.8, 0.4, 0.1, 30000, 10, 16, 1, "°C", false],
        ["cw_supply", "CW_Supply", "analogInput", 3, 32.1, 0.5, 0.2, 35000, 28, 36, 1, "°C", false],
        ["cw_return", "CW_Return", "analogInput", 4, 37.4, 0.5, 0.2, 35000, 34, 42, 1, "°C", false],
        ["compressor_kw", "CompressorkW", "analogInput", 5, 185, 8, 3, 20000, 150, 220, 1, "kW", false],
        ["compressor_status", "CompressorRun", "binaryInput", 1, 1, 0, 0, 100000, _, _, _, _, true],
        ["alarm", "Alarm", "binaryInput", 2, 0, 0, 0, 100000, _, _, _, _, true],
        ["cop", "COP", "analogValue", 1, 4.2, 0.15, 0.05, 30000, 3.5, 5, 2, _, false],
        ["chw_setpoint", "CHW_Setpoint", "analogValue", 2, 7, 0, 0, 100000, _, _, 1, "°C", false],
      ] satisfies Row[]
    ).map(point),
  },
  vav: {
    name: TemplateNames.vav,
    description: "Zone-level VAV box with temperature, airflow, occupancy",
    points: (
      [
        ["zone_temp", "ZoneTemp", "analogInput", 1, 23.4, 0.3, 0.1, 25000, 20, 28, 1, "°C", false],
        ["airflow", "Airflow", "analogInput", 2, 320, 15, 5, 20000, 100, 600, 0, "CFM", false],
        ["discharge_temp", "DischargeAirTemp", "analogInput", 3, 14.2, 0.5, 0.2, 30000, 10, 20, 1, "°C", false],
        ["occupancy", "Occupancy", "binaryInput", 1, 1, 0, 0, 100000, _, _, _, _, true],
        ["setpoint", "TempSetpoint", "analogValue", 1, 24, 0, 0, 100000, _, _, 1, "°C", false],
        ["min_airflow", "MinAirflow", "analogValue", 2, 150, 0, 0, 100000, _, _, 0, "CFM", false],
        ["damper", "DamperPosition", "analogOutput", 1, 45, 5, 2, 20000, 0, 100, 1, "%", false],
      ] satisfies Row[]
    ).map(point),
  },
};

/** The `points` of sim_start: absent fields stay out of the JSON, so the device takes its own defaults. */
export function templateToPoints(template: SimulationTemplate): SimPointDef[] {
  return template.points.map((p) => {
    const def: SimPointDef = {
      key: p.key,
      label: p.label,
      object_type: p.object_type,
      object_instance: p.object_instance,
      base: p.base,
      variance: p.variance,
      noise: p.noise,
      period: p.period,
    };
    if (p.min !== undefined) def.min = p.min;
    if (p.max !== undefined) def.max = p.max;
    if (p.unit !== undefined) def.unit = p.unit;
    def.decimals = p.decimals ?? 0;
    def.is_bool = p.isBool ?? false;
    def.writable = WritableObjectTypes.includes(p.object_type);
    return def;
  });
}
