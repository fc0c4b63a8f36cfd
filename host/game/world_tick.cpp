// One tick of play: movement, skills, strikes, tags, pickups, then the clocks.
#include "host/game/plane.h"
#include "host/game/world.h"

const char* event_kind_name(EventKind kind) {
    switch (kind) {
        case EventKind::pickup:
            return "pickup";
        case EventKind::delivery:
            return "delivery";
        case EventKind::tag:
            return "tag";
        case EventKind::strike:
            return "strike";
        case EventKind::skill:
            return "skill";
        case EventKind::hold:
            return "hold";
        case EventKind::miss:
            return "miss";
        case EventKind::fault:
            return "fault";
        case EventKind::refused:
            return "refused";
    }
    return "unknown";
}

namespace {

// Counts go to event.seat's team, which for a tag is the tagger's seat, not the carrier's.
void record_event(World& world, std::vector<GameEvent>& events, GameEvent event) {
    GameCounts& counts = world.counts[event.seat];
    switch (event.kind) {
        case EventKind::pickup:
            ++counts.pickups;
            break;
        case EventKind::delivery:
            ++counts.deliveries;
            break;
        case EventKind::tag:
            ++counts.tags;
            break;
        case EventKind::strike:
            ++counts.strikes;
            break;
        case EventKind::skill:
            ++counts.skills;
            break;
        case EventKind::hold:
        case EventKind::miss:
        case EventKind::fault:
        case EventKind::refused:
            break;  // the match's events: counted there
    }
    events.push_back(std::move(event));
}

GameEvent hero_event(EventKind kind, int seat, int hero, int rival = -1) {
    return GameEvent{kind, seat, hero, rival, {}};
}

// A move is refused when it ends inside a circle and closer to its centre than it was,
// so a hero caught inside a circle (a drifting object came to it) can still walk out.
bool enters_circle(Vec2 from, Vec2 to, Vec2 centre, double radius) {
    // With radius 100, a step ending 99.6 from the centre is allowed. One ending at 99 is refused
    // only if it is also nearer than where it started.
    const double after = distance_between(to, centre);
    return after < radius - rules::contact_tolerance && after < distance_between(from, centre);
}

bool step_blocked(const World& world, int seat, int hero, Vec2 from, Vec2 to) {
    // The arena edge is tested on the destination alone, with no tolerance: any step ending more
    // than 1200 from the centre is refused.
    if (length_of(to) > rules::arena_radius) return true;
    for (Vec2 obstacle : world.obstacles) {
        if (enters_circle(from, to, obstacle, rules::obstacle_radius)) return true;
    }
    for (Vec2 extra : world.extra_points) {
        if (enters_circle(from, to, extra, rules::extra_radius)) return true;
    }
    // Trails block every hero but their own; teammates block each other, rivals pass.
    for (int side = 0; side < seat_count; ++side) {
        for (int other = 0; other < hero_count; ++other) {
            if (side == seat && other == hero) continue;
            if (enters_circle(from, to, linked_point(world, side, other), rules::trail_radius))
                return true;
            if (side == seat &&
                enters_circle(from, to, world.heroes[side][other].pos, rules::teammate_radius)) {
                return true;
            }
        }
    }
    // Every home blocks, the hero's own included. A carrier scores in move_hero before its step is
    // tried, so delivery never needs to enter the circle.
    for (Vec2 home : world.homes) {
        if (enters_circle(from, to, home, rules::home_radius)) return true;
    }
    return false;
}

// Tries one straight step from the hero's position to `to`; false when refused.
bool try_step(World& world, int seat, int hero, Vec2 to) {
    HeroState& h = world.heroes[seat][hero];
    if (step_blocked(world, seat, hero, h.pos, to)) return false;
    const Vec2 moved = to - h.pos;
    const double length = length_of(moved);
    // Heading changes only on a step of nonzero length, so it stays (0, 0) until the first real
    // move. A refused step leaves both position and heading as they were.
    if (length > 0) h.heading = moved * (1.0 / length);
    h.pos = to;
    return true;
}

// Every recovery also drops the carried token. The token is not returned to the centre; the next
// one comes from token_timer.
void make_recover(HeroState& hero, int32_t ticks = rules::recovery_ticks) {
    hero.homebound = false;
    hero.recovering = ticks;
}

void move_hero(World& world, std::vector<GameEvent>& events, int seat, int hero) {
    const CommandRecord& command = world.commands[seat];
    const Vec2 target = command.targets[hero];
    HeroState& h = world.heroes[seat][hero];
    // Recovering heroes still walk here. Only rooting, an order other than run, travel or strike,
    // or a non-finite target keeps a hero still.
    if (!moves_by_order(command.orders[hero]) || !is_finite(target) || h.rooted > 0) return;
    const Vec2 way = target - h.pos;
    const double remaining = length_of(way);
    if (!(remaining > 0)) return;
    const Vec2 next =
        remaining <= rules::hero_speed ? target : h.pos + way * (rules::hero_speed / remaining);
    // Delivery is judged on the intended point before any blocking test. A carrier scores as soon
    // as its next step would come within 150 of its home, and it does not move that tick.
    if (h.homebound && distance_between(next, world.homes[seat]) < rules::home_radius) {
        ++world.score[seat];
        make_recover(h);
        record_event(world, events, hero_event(EventKind::delivery, seat, hero));
        return;
    }
    try_step(world, seat, hero, next);
}

// The nearest rival closer than `reach` (ties to the lower index), or -1.
int nearest_rival(const World& world, int seat, Vec2 from, double reach, bool skip_recovering) {
    int best = -1;
    // Starting best_distance at reach and comparing with a strict < means a rival exactly at reach
    // is not found, and a tie keeps the lower index.
    double best_distance = reach;
    for (int r = 0; r < hero_count; ++r) {
        const HeroState& rival = world.heroes[1 - seat][r];
        if (skip_recovering && rival.recovering > 0) continue;
        const double d = distance_between(from, rival.pos);
        if (d < best_distance) {
            best = r;
            best_distance = d;
        }
    }
    return best;
}

// The rival is shoved straight away from the user, step by step, until a step is refused.
void push_away(World& world, int seat, int hero, Vec2 from) {
    HeroState& h = world.heroes[seat][hero];
    Vec2 away = h.pos - from;
    double length = length_of(away);
    if (!(length > 0)) {
        away = h.pos;  // standing on the user: push outwards from the centre
        length = length_of(away);
        if (!(length > 0)) {
            away = {1, 0};
            length = 1;
        }
    }
    const Vec2 unit = away * (1.0 / length);
    double pushed = 0;
    // Each step is at most hero_speed, so 250 becomes twenty steps of 12 and a last step of 10.
    // Each goes through try_step as the pushed hero, so that hero's blocking rules end the push
    // and its heading turns to the push direction.
    while (pushed < rules::skill_push) {
        const double step = rules::skill_push - pushed < rules::hero_speed
                                ? rules::skill_push - pushed
                                : rules::hero_speed;
        if (!try_step(world, seat, hero, h.pos + unit * step)) break;
        pushed += step;
    }
}

void use_skills(World& world, std::vector<GameEvent>& events) {
    // Every user is chosen before any skill fires, so a hero pushed by an earlier skill this tick
    // still fires if it qualified.
    bool fires[seat_count][hero_count] = {};
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            const HeroState& h = world.heroes[seat][hero];
            fires[seat][hero] = world.commands[seat].extras[hero][0] == option_skill &&
                                hero_ready(h) != 0 &&
                                nearest_rival(world, seat, h.pos, rules::skill_reach, false) >= 0;
        }
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            if (!fires[seat][hero]) continue;
            HeroState& h = world.heroes[seat][hero];
            h.charge = 0;
            h.rooted = rules::skill_root_ticks;
            record_event(world, events, hero_event(EventKind::skill, seat, hero));
            for (int r = 0; r < hero_count; ++r) {
                HeroState& rival = world.heroes[1 - seat][r];
                // Reach is measured from the user's position when its turn comes. Seat 0's users
                // act first, so seat 1's users push from wherever seat 0's skills left them.
                if (!(distance_between(h.pos, rival.pos) < rules::skill_reach)) continue;
                // A pushed carrier loses its token without recovering and without a tag or strike
                // event.
                rival.homebound = false;
                push_away(world, 1 - seat, r, h.pos);
            }
        }
    }
}

void land_strikes(World& world, std::vector<GameEvent>& events) {
    int victim[seat_count][hero_count];
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            const HeroState& h = world.heroes[seat][hero];
            const bool swings =
                world.commands[seat].orders[hero] == order_strike && h.recovering == 0;
            victim[seat][hero] =
                swings ? nearest_rival(world, seat, h.pos, rules::strike_reach, true) : -1;
        }
    }
    // Every strike of the tick was chosen before any landed: neither seat strikes first.
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            const int r = victim[seat][hero];
            if (r < 0) continue;
            make_recover(world.heroes[1 - seat][r]);
            // The striker recovers for 60 ticks against the victim's 30, and it also drops any
            // token it carried.
            make_recover(world.heroes[seat][hero], rules::striker_recovery_ticks);
            record_event(world, events, hero_event(EventKind::strike, seat, hero, r));
        }
    }
}

void make_tags(World& world, std::vector<GameEvent>& events) {
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            HeroState& carrier = world.heroes[seat][hero];
            if (!carrier.homebound) continue;
            // Any rival within 60 tags, recovering or not, and the tagger itself is not put into
            // recovery.
            const int tagger = nearest_rival(world, seat, carrier.pos, rules::touch_radius, false);
            if (tagger < 0) continue;
            make_recover(carrier);
            record_event(world, events, hero_event(EventKind::tag, 1 - seat, tagger, hero));
        }
    }
}

// One token lies at the centre at a time; the nearest eligible hero takes it.
void take_token(World& world, std::vector<GameEvent>& events) {
    // The countdown and the pickup share one call. After a pickup sets the timer to 40, the 40th
    // later call brings it to 0, and the new token can be taken in that same tick.
    if (world.token_timer > 0) --world.token_timer;
    if (world.token_timer > 0) return;
    int taker_seat = -1;
    int taker = -1;
    // A strict < keeps the first hero found on a tie, so seat 0 and lower indices win equal
    // distances. A token that nobody reaches stays where it is, with the timer at 0.
    double nearest = rules::pickup_radius;
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            const HeroState& h = world.heroes[seat][hero];
            const double d = length_of(h.pos);
            if (h.homebound || h.recovering > 0 || !(d < nearest)) continue;
            nearest = d;
            taker_seat = seat;
            taker = hero;
        }
    }
    if (taker < 0) return;
    world.heroes[taker_seat][taker].homebound = true;
    world.token_timer = rules::token_respawn_ticks;
    record_event(world, events, hero_event(EventKind::pickup, taker_seat, taker));
}

void run_clocks(World& world, const Vec2 (&before)[seat_count][hero_count]) {
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero) {
            HeroState& h = world.heroes[seat][hero];
            if (h.recovering > 0) --h.recovering;
            if (h.rooted > 0) --h.rooted;
            // Charge stops at skill_charge_ticks. Starting from make_world's zero, a hero is first
            // ready after 150 ticks.
            if (h.charge < rules::skill_charge_ticks) ++h.charge;
            // Writing the pre-move position into the oldest slot and then advancing the head makes
            // linked_point the position from trail_lag ticks back. After ticks 0 to 3 the head is
            // back at 0, holding where the hero stood when tick 0 began, while world.tick is 4.
            h.history[world.history_head] = before[seat][hero];
        }
    }
    world.history_head = (world.history_head + 1) % rules::trail_lag;
}

bool extra_point_blocked(const World& world, int k, Vec2 to) {
    const Vec2 from = world.extra_points[k];
    // Radii add because the object is a disk of extra_radius. Its centre must stay within 1100 of
    // the arena centre, at least 200 from obstacle centres, 250 from homes, 200 from other objects
    // and 100 from hero positions. Trails are not checked.
    if (length_of(to) > rules::arena_radius - rules::extra_radius) return true;
    for (Vec2 obstacle : world.obstacles) {
        if (enters_circle(from, to, obstacle, rules::obstacle_radius + rules::extra_radius))
            return true;
    }
    for (Vec2 home : world.homes) {
        if (enters_circle(from, to, home, rules::home_radius + rules::extra_radius)) return true;
    }
    for (int other = 0; other < extra_point_count; ++other) {
        if (other != k &&
            enters_circle(from, to, world.extra_points[other], 2 * rules::extra_radius))
            return true;
    }
    for (const auto& team : world.heroes) {
        for (const HeroState& h : team) {
            if (enters_circle(from, to, h.pos, rules::extra_radius)) return true;
        }
    }
    return false;
}

// The neutral objects drift in straight lines and turn back where they would hit something.
void drift_extra_points(World& world) {
    for (int k = 0; k < extra_point_count; ++k) {
        const Vec2 next = world.extra_points[k] + world.extra_velocity[k];
        // A blocked object stays put this tick and reverses both velocity components. Objects move
        // in index order, so later ones are tested against the new positions of earlier ones.
        if (extra_point_blocked(world, k, next)) {
            world.extra_velocity[k] = world.extra_velocity[k] * -1.0;
        } else {
            world.extra_points[k] = next;
        }
    }
}

}  // namespace

bool moves_by_order(int32_t order) {
    return order == order_run || order == order_travel || order == order_strike;
}

void advance_world(World& world, std::vector<GameEvent>& events) {
    Vec2 before[seat_count][hero_count];
    for (int seat = 0; seat < seat_count; ++seat) {
        for (int hero = 0; hero < hero_count; ++hero)
            before[seat][hero] = world.heroes[seat][hero].pos;
    }
    for (int seat = 0; seat < seat_count; ++seat) {
        // Heroes move one at a time, seat 0 first, so a later hero's teammate check sees earlier
        // teammates at their new positions.
        for (int hero = 0; hero < hero_count; ++hero) move_hero(world, events, seat, hero);
    }
    // The phase order is part of the rules. Skills push after movement, and strikes and tags see
    // the pushed positions. A hero struck or tagged this tick is recovering and cannot take the
    // token. Objects drift last, so heroes moved against their old positions.
    use_skills(world, events);
    land_strikes(world, events);
    make_tags(world, events);
    take_token(world, events);
    run_clocks(world, before);
    drift_extra_points(world);
    ++world.tick;
}
