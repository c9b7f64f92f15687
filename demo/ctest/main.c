// The C test cartridge: nested calls, a recursive function, an interrupt handler and a call into a
// banked function, so the debugger is tested on code a C compiler made.

#ifdef MOVED
// The second build: this routine comes first, so every function after it moves.
void padding(void) {
    __asm__("nop\n nop\n nop\n nop\n nop\n nop\n nop\n nop\n");
}
#endif

volatile unsigned char frame_count;
volatile unsigned char nmi_count;
volatile unsigned char hang_requested;
unsigned int total;
unsigned int last_factorial;

__sfr __at 0xBF vdp_control;
__at(0xFFFF) volatile unsigned char mapper_slot2;

unsigned int banked_sum(unsigned char n);

// Called from the frame interrupt's entry; reading the status acknowledges the interrupt.
void frame_interrupt(void) {
    unsigned char status = vdp_control;
    (void)status;
    frame_count++;
}

unsigned int factorial(unsigned char n) {
    if (n <= 1) return 1;
    return n * factorial(n - 1);
}

unsigned int add_one(unsigned int x) {
    return x + 1;
}

unsigned int twice_plus_one(unsigned int x) {
    unsigned int once = add_one(x);
    return once + x;
}

void never_returns(void) {
    for (;;) total++;
}

static void enable_frame_interrupt(void) {
    vdp_control = 0x60;  // display and frame interrupt on
    vdp_control = 0x81;  // into register 1
}

int main(void) {
    enable_frame_interrupt();
    __asm__("ei");
    for (;;) {
        last_factorial = factorial(5);
        total += twice_plus_one(last_factorial);
        mapper_slot2 = 2;
        total += banked_sum(4);
        if (hang_requested) never_returns();
    }
}
