// The replay's order codes and event kinds: the words the page shows for them, and the class
// that colours them. A code or kind the page does not know is coloured as "other".
/* global Format */
/* exported Codes */
const Codes = (() => {
  "use strict";

  const ORDERS = Object.freeze({
    0: Object.freeze({ name: "run", text: "straight at its target, a rival" }),
    1: Object.freeze({ name: "travel", text: "towards a waypoint" }),
    4: Object.freeze({ name: "strike", text: "travels, strikes a rival in reach" }),
    [-1]: Object.freeze({ name: "none", text: "stands: no command yet, or its agent failed" }),
  });

  const EVENTS = Object.freeze({
    pickup: "picked up a token",
    delivery: "delivered a token",
    tag: "tagged",
    strike: "struck",
    skill: "used its skill",
    hold: "was held by the deadlock breaker",
    miss: "missed the turn deadline",
    fault: "misbehaved",
    refused: "had a connection to its pipe refused: not its agent",
    differ: "sent a command that differs from the recomputed one",
  });

  function knownOrder(order) {
    return Number.isInteger(order) && Object.hasOwn(ORDERS, order) ? ORDERS[order] : null;
  }

  function orderClass(order) {
    return knownOrder(order) ? "order-" + order : "order-other";
  }

  // "1 travel", or "code 7" for one the page does not know.
  function orderName(order) {
    const known = knownOrder(order);
    return known ? order + " " + known.name : "code " + Format.describe(order);
  }

  // What the order makes the hero do, or "" for one the page does not know.
  function orderText(order) {
    const known = knownOrder(order);
    return known ? known.text : "";
  }

  function eventClass(kind) {
    return "kind-" + (Object.hasOwn(EVENTS, kind) ? kind : "other");
  }

  function eventText(kind) {
    return Object.hasOwn(EVENTS, kind) ? EVENTS[kind] : kind;
  }

  return Object.freeze({ ORDERS, orderClass, orderName, orderText, eventClass, eventText });
})();
