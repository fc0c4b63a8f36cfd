// The game's numbers that the page draws with, in world units (docs/game.md gives the rules).
// A replay's header carries the radii of the arena, the obstacles and the homes, and the page
// takes them from there (see Replay); these stand in for a header without them. The others
// are not in the header.
/* exported Rules */
const Rules = Object.freeze({
  ARENA_RADIUS: 1200,
  OBSTACLE_RADIUS: 100,
  HOME_RADIUS: 150,
  EXTRA_RADIUS: 100, // the drifting objects, the `extra_points`
  // Teammates and trail points block a hero within this; so do the circles a search's rays met.
  BLOCK_RADIUS: 100,
  HEROES_PER_TEAM: 3,
});
