// Code of the C test cartridge that lives in bank 2 and runs through slot 2 (0x8000).

unsigned int banked_sum(unsigned char n) {
    unsigned int sum = 0;
    while (n) {
        sum += n;
        n--;
    }
    return sum;
}
