// Data and calls of the C test cartridge for the debugger's value and call stack tests: an array
// of structures, a function pointer call, a function-static, a tail call and a bool function. The
// start-up code runs it once before main, so main's code and data keep their places.
#include <stdbool.h>

struct actor {
    unsigned char x;
    unsigned char y;
    int hp;
};

struct actor enemies[3];
struct actor player;
struct actor *target;
unsigned int frames_elapsed;
unsigned char alive_count;

typedef void (*actor_fn)(struct actor *a);
actor_fn on_hit;

void hurt(struct actor *a) {
    static unsigned char times;
    times++;
    a->hp -= 5;
}

bool actor_alive(const struct actor *a) {
    return a->hp > 0;
}

// Recursive with its arguments on the stack (the older calling convention) and locals in its frame,
// so the debugger's locals can be read at several depths through the frame pointer.
unsigned int depth_sum(unsigned char n, int scale) __sdcccall(0) {
    volatile int here = n * scale;
    volatile struct actor mark;
    mark.x = n;
    mark.hp = here;
    if (n == 0) return here;
    return here + depth_sum(n - 1, scale) + mark.x;
}
unsigned int depth_total;

// Compiled as a jump to hurt: the call's own frame is the caller's.
void hit_target(struct actor *a) {
    hurt(a);
}

void values_setup(void) {
    unsigned char i;
    for (i = 0; i < 3; i++) {
        enemies[i].x = 10 + i * 20;
        enemies[i].y = 100 + i;
        enemies[i].hp = 1000 * i - 1;
    }
    player.x = 120;
    player.y = 7;
    player.hp = 300;
    frames_elapsed = 0x1234;
    target = &enemies[2];
    on_hit = hurt;
    on_hit(&player);
    hit_target(target);
    depth_total = depth_sum(3, -7);
    alive_count = 0;
    for (i = 0; i < 3; i++) {
        if (actor_alive(&enemies[i])) alive_count++;
    }
}
