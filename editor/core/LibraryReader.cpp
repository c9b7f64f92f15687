// Library reader: block-wise byte source and the record parser.
#include "editor/core/LibraryReader.h"

namespace kubbo {

// Decodes a library in one forward pass: NextLibByte hands out bytes, and parseLibrary moves a
// cell position along until a 0x00 ends the map and the dice section follows. The source length is
// rounded up to whole blocks, so 130 bytes are served as 254, the last 124 of them zero. End of
// data is a value no byte can have, which keeps it apart from that fill.
LibraryReader::LibraryReader(std::span<const std::uint8_t> file)
    : file_(file),
      paddedLength_((file.size() + kLibraryBlock - 1) / kLibraryBlock * kLibraryBlock) {}

int LibraryReader::NextLibByte() {
    if (next_ >= paddedLength_) return kEndOfLibrary;
    const std::size_t at = next_++;
    return at < file_.size() ? file_[at] : 0;
}

namespace {

// Cells past the grid are dropped, so an overlong run cannot write outside the map while the
// position keeps counting.
void setCode(TMap& map, long long position, std::int32_t code) {
    if (position >= 0 && position < kCellCount) map.at(static_cast<int>(position)) = code;
}

// A die entry cut short by the end of the data reads its missing bytes as zero fill.
int byteOrZero(LibraryReader& reader) {
    const int b = reader.NextLibByte();
    return b == kEndOfLibrary ? 0 : b;
}

}  // namespace

int parseLibrary(std::span<const std::uint8_t> file, LevelStore& store) {
    LibraryReader reader(file);
    int number = 1;
    long long pos = 0;
    std::size_t lastLevelStart = 0;  // where the record of the level being read began
    std::size_t recordStart = 0;
    int a = reader.NextLibByte();
    while (a != kEndOfLibrary && number <= kLevelSlots) {
        TMap& map = store.map(number);
        if (a >= 0x01 && a <= 0x7F) {
            // Empty runs only move the position and write nothing, which is why the maps must be
            // wiped beforehand.
            pos += a;
        } else if (a >= 0x81 && a <= 0x9F) {
            for (int k = 0; k < a - 0x80; ++k) setCode(map, pos + k, kCodeWall);
            pos += a - 0x80;
        } else if (a >= 0xA0 && a <= 0xBF) {
            // Fills downwards in steps of one row but advances a single cell, matching EncodeMap.
            // Later empty runs pass over the lower cells without erasing them.
            for (int k = 0; k < a - 0xA0; ++k) setCode(map, pos + 32LL * k, kCodeWall);
            pos += 1;
        } else if ((a >= 0xC1 && a <= 0xDF) || (a >= 0xE1 && a <= 0xFF)) {
            // The low five bits are the count; 0xC3 and 0xE3 both store three block tops.
            const int n = a & 0x1F;
            for (int k = 0; k < n; ++k) setCode(map, pos + k, kCodeBlockTop);
            pos += n;
        } else if (a == 0x00) {
            TDiceList& dice = store.dice(number);
            const int c = reader.NextLibByte();
            // Any other value, end of data included, leaves Count as it was. A Count left over
            // from before would make the loop below consume bytes as die entries.
            if (c >= 1 && c <= kMaxDice) dice.Count = c;
            for (int s = 1; s <= dice.Count; ++s) {
                const int t = byteOrZero(reader), lo = byteOrZero(reader), hi = byteOrZero(reader);
                TDice& d = dice.slot(s);
                d.Enemy = letterOfTypeByte(t);
                d.Numb = t % 16;
                d.Rank = s;
                d.Col = lo % 32;
                // Undoes the 16-bit position: low 0x45 and high 0x01 give column 5 and row 2 + 8 =
                // 10.
                d.Row = lo / 32 + 8 * hi;
            }
            // Tileset bytes are skipped up to the closing zero; the kinds are already known from
            // the type bytes.
            int d = reader.NextLibByte();
            // Saved before recordStart moves to the next record, because the check after the loop
            // needs the start of the last finished level.
            lastLevelStart = recordStart;
            ++number;
            while (d != 0 && d != kEndOfLibrary) d = reader.NextLibByte();
            pos = 0;
            recordStart = reader.consumed();
        }
        // 0x80, 0xC0 and 0xE0 do nothing.
        a = reader.NextLibByte();
    }
    const int added = number - 1;
    // A start at or past the real length means the record holds fill only: in a 100-byte file, one
    // starting at offset 100 qualifies, one at 99 does not.
    if (added >= 1 && added <= kLevelSlots - 1 && lastLevelStart >= reader.fileLength())
        clearLevel(store.map(added), store.dice(added));
    return added;
}

}  // namespace kubbo
