// The built-in templates' keys and names, in the order of the template list: all the first screen
// needs of them. Their points load as a chunk of their own when one is chosen (templateChunk.ts).
export const TemplateNames = {
  ahu: "AHU-1 (Air Handling Unit)",
  chiller: "Chiller-1 (Centrifugal)",
  vav: "VAV-101 (Variable Air Volume)",
} as const;

export type TemplateKey = keyof typeof TemplateNames;

export const TemplateKeys = Object.keys(TemplateNames) as TemplateKey[];
