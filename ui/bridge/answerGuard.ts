// Native answers come back in their own time; a view that has moved on (another selection,
// another instance, a lost connection, or gone altogether) must not show an old one.
import { useEffect, useState } from "react";

/** Whether an answer still belongs to what its view shows. */
export type StillCurrent = () => boolean;

/**
 * Counts a view's rounds of requests. An answer is applied only while its round is the newest
 * and the view is still shown.
 */
export class AnswerGuard {
  #round = 0;
  #shown = true;

  /** Starts a round: the answers of every earlier round are dropped from now on. */
  next(): StillCurrent {
    this.#round++;
    return this.current();
  }

  /** The round running now; its answers are dropped once another round starts. */
  current(): StillCurrent {
    const round = this.#round;
    return () => this.#shown && round === this.#round;
  }

  /** The view has gone: every answer still on its way is dropped. */
  hide(): void {
    this.#shown = false;
    this.#round++;
  }

  /** The view is shown (again). */
  show(): void {
    this.#shown = true;
  }
}

/**
 * Keeps a listener while its round is current. Gives the function that stops it; a listener that
 * is only set up after it was stopped, or after its round ended, is stopped at once.
 */
export function listenWhile(stillCurrent: StillCurrent, pending: Promise<() => void>): () => void {
  let stop: (() => void) | null = null;
  let stopped = false;
  pending.then(
    (unlisten) => {
      if (stopped || !stillCurrent()) unlisten();
      else stop = unlisten;
    },
    () => undefined,
  );
  return () => {
    stopped = true;
    stop?.();
    stop = null;
  };
}

/** The guard of one component: its answers are dropped once it is no longer shown. */
export function useAnswerGuard(): AnswerGuard {
  const [guard] = useState(() => new AnswerGuard());
  useEffect(() => {
    guard.show();
    return () => guard.hide();
  }, [guard]);
  return guard;
}
