import { describe, expect, it } from "vitest";
import { SimulationTemplates, TemplateKeys, templateToPoints, type TemplateKey } from "./templates";

const pointJson = (template: TemplateKey, key: string) => {
  const p = templateToPoints(SimulationTemplates[template]).find((d) => d.key === key);
  if (!p) throw new Error(`no point ${key} in ${template}`);
  return JSON.stringify(p);
};

describe("SimulationTemplates", () => {
  it("lists ahu, chiller and vav in this order, with their names", () => {
    expect(TemplateKeys).toEqual(["ahu", "chiller", "vav"]);
    expect(TemplateKeys.map((k) => SimulationTemplates[k].name)).toEqual([
      "AHU-1 (Air Handling Unit)",
      "Chiller-1 (Centrifugal)",
      "VAV-101 (Variable Air Volume)",
    ]);
  });

  it.each([
    [
      "ahu",
      "supply_temp return_temp outdoor_temp supply_pressure fan_speed fan_status filter_status setpoint damper_pos",
    ],
    ["chiller", "chw_supply chw_return cw_supply cw_return compressor_kw compressor_status alarm cop chw_setpoint"],
    ["vav", "zone_temp airflow discharge_temp occupancy setpoint min_airflow damper"],
  ] as const)("%s has its points in order, each read as presentValue", (template, keys) => {
    const points = SimulationTemplates[template].points;
    expect(points.map((p) => p.key).join(" ")).toBe(keys);
    expect(new Set(points.map((p) => p.property))).toEqual(new Set(["presentValue"]));
  });
});

describe("templateToPoints", () => {
  // The whole JSON, so key order, absent fields and the defaults all show.
  it.each([
    [
      "ahu",
      "supply_temp",
      '{"key":"supply_temp","label":"SupplyTemp","object_type":"analogInput","object_instance":1,"base":22.5,"variance":0.4,"noise":0.1,"period":30000,"min":18,"max":28,"unit":"°C","decimals":1,"is_bool":false,"writable":false}',
    ],
    [
      "ahu",
      "fan_status",
      '{"key":"fan_status","label":"FanStatus","object_type":"binaryInput","object_instance":1,"base":1,"variance":0,"noise":0,"period":100000,"decimals":0,"is_bool":true,"writable":false}',
    ],
    [
      "ahu",
      "setpoint",
      '{"key":"setpoint","label":"TempSetpoint","object_type":"analogValue","object_instance":1,"base":23,"variance":0,"noise":0,"period":100000,"unit":"°C","decimals":1,"is_bool":false,"writable":true}',
    ],
    [
      "chiller",
      "cop",
      '{"key":"cop","label":"COP","object_type":"analogValue","object_instance":1,"base":4.2,"variance":0.15,"noise":0.05,"period":30000,"min":3.5,"max":5,"decimals":2,"is_bool":false,"writable":true}',
    ],
    [
      "chiller",
      "alarm",
      '{"key":"alarm","label":"Alarm","object_type":"binaryInput","object_instance":2,"base":0,"variance":0,"noise":0,"period":100000,"decimals":0,"is_bool":true,"writable":false}',
    ],
    [
      "vav",
      "min_airflow",
      '{"key":"min_airflow","label":"MinAirflow","object_type":"analogValue","object_instance":2,"base":150,"variance":0,"noise":0,"period":100000,"unit":"CFM","decimals":0,"is_bool":false,"writable":true}',
    ],
    [
      "vav",
      "damper",
      '{"key":"damper","label":"DamperPosition","object_type":"analogOutput","object_instance":1,"base":45,"variance":5,"noise":2,"period":20000,"min":0,"max":100,"unit":"%","decimals":1,"is_bool":false,"writable":true}',
    ],
  ] as const)("%s %s", (template, key, json) => {
    expect(pointJson(template, key)).toBe(json);
  });

  it("sends no property field", () => {
    for (const k of TemplateKeys)
      for (const p of templateToPoints(SimulationTemplates[k])) expect(p).not.toHaveProperty("property");
  });

  it("marks exactly the Analog Values and the Analog Output writable", () => {
    const writable = TemplateKeys.map((k) =>
      templateToPoints(SimulationTemplates[k])
        .filter((p) => p.writable)
        .map((p) => p.key)
        .join(" "),
    );
    expect(writable).toEqual(["setpoint damper_pos", "cop chw_setpoint", "setpoint min_airflow damper"]);
  });

  it.each([
    ["analogOutput", true],
    ["analogValue", true],
    ["binaryOutput", true],
    ["binaryValue", true],
    ["multiStateOutput", true],
    ["multiStateValue", true],
    ["analogInput", false],
    ["binaryInput", false],
    ["multiStateInput", false],
    ["AnalogValue", false],
  ])("an %s point is writable: %s", (objectType, writable) => {
    const [def] = templateToPoints({
      name: "t",
      description: "",
      points: [
        {
          key: "k",
          label: "K",
          object_type: objectType,
          object_instance: 1,
          property: "presentValue",
          base: 0,
          variance: 0,
          noise: 0,
          period: 0,
        },
      ],
    });
    expect(def.writable).toBe(writable);
  });
});
