// The templates' points and the conversion for sim_start, fetched as the template list is opened
// and at the latest when a template is chosen.
type Templates = typeof import("./templates");

let loaded: Templates | null = null;
let pending: Promise<Templates> | null = null;

export function loadTemplates(): Promise<Templates> {
  return (pending ??= import("./templates").then((m) => (loaded = m)));
}

/** The templates once they have come, else null. */
export function loadedTemplates(): Templates | null {
  return loaded;
}
