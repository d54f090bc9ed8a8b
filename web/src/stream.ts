// The one whole state the page draws from, kept from the frames of protocol
// version 2 (docs/online-protocol.md): a state frame gives it whole, each
// change frame, numbered one more than the frame before, patches it. A gap
// in the numbers, or a change that does not fit, asks once for the whole
// state again, and changes are not read until it comes.
//
// A patch makes new objects along the paths it changes and shares the rest,
// so a state handed on before never changes under whoever keeps it.

import { State } from "./protocol";

// A change frame: its number and the fields that changed, and no type.
export interface Change {
  type?: undefined;
  n: number;
  [field: string]: unknown;
}

type Json = null | boolean | number | string | Json[] | { [key: string]: Json };
type JsonObject = { [key: string]: Json };

// Deeper than any state: a patch nested further is no patch of a state.
const MaxDepth = 16;

class Misfit extends Error {}

const IsObject = (v: unknown): v is JsonObject =>
  typeof v === "object" && v !== null && !Array.isArray(v);

function ApplyObject(target: JsonObject, patch: JsonObject, depth: number): JsonObject {
  const out: JsonObject = { ...target };
  for (const [key, value] of Object.entries(patch)) {
    if (value === null) delete out[key];
    else out[key] = Apply(out[key], value, depth + 1);
  }
  return out;
}

function ApplyArray(target: Json[], patch: JsonObject, depth: number): Json[] {
  let out = [...target];
  if ("*" in patch) {
    const every = patch["*"];
    if (every === null) throw new Misfit();
    out = out.map((item) => Apply(item, every, depth + 1));
  }
  for (const [key, value] of Object.entries(patch)) {
    if (key === "+" || key === "*") continue;
    if (!/^[0-9]+$/.test(key) || Number(key) >= target.length || value === null) throw new Misfit();
    out[Number(key)] = Apply(out[Number(key)], value, depth + 1);
  }
  if ("+" in patch) {
    const added = patch["+"];
    if (!Array.isArray(added)) throw new Misfit();
    out.push(...added);
  }
  return out;
}

function Apply(target: Json | undefined, patch: Json, depth: number): Json {
  if (depth > MaxDepth || patch === null) throw new Misfit();
  if (IsObject(patch) && IsObject(target)) return ApplyObject(target, patch, depth);
  if (IsObject(patch) && Array.isArray(target)) return ApplyArray(target, patch, depth);
  return patch;
}

export class StateStream {
  private State: State | null = null;
  private Number = -1;
  private Asked = false;

  // askAgain sends the request for the whole state.
  constructor(private readonly AskAgain: () => void) {}

  // A new connection: it is sent the whole state first.
  Reset(): void {
    this.State = null;
    this.Number = -1;
    this.Asked = false;
  }

  // The whole state after frame; null when there is none to draw from yet.
  Take(frame: State | Change): State | null {
    if (frame.type === "state") {
      const { n, ...state } = frame as State & { n?: number };
      this.State = state as State;
      // A server of version 1 numbers no frame and sends no change.
      this.Number = typeof n === "number" ? n : -1;
      this.Asked = false;
      return this.State;
    }
    if (this.Asked) return null;
    if (this.State && this.Number >= 0 && frame.n === this.Number + 1) {
      const { n, ...patch } = frame;
      try {
        this.State = ApplyObject(this.State as unknown as JsonObject, patch as JsonObject, 0) as unknown as State;
        this.Number = n;
        return this.State;
      } catch (e) {
        if (!(e instanceof Misfit)) throw e;
      }
    }
    this.Asked = true;
    this.AskAgain();
    return null;
  }
}
