// The inner loops of drawing onto index sprites: runs of indices copied, forwards or
// mirrored, under a rule worked out once per draw of which indices are stored.
#ifndef OLC_INDEX_ROWS_H
#define OLC_INDEX_ROWS_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "olc/pixel.h"
#include "olc/pixel_rows.h"

namespace olc {

// Which of a source's indices a draw stores. The kind picks the loop: a plain copy, a
// compare with the one index left out (SSE2, 16 at a time), or a look-up per index (eight at
// a time, mirrored one at a time). RowCode::kPortable does every run one index at a time.
struct IndexRule {
  enum Kind {
    kAll,        // every index
    kAllButOne,  // every index but `skipped`
    kListed,     // those `stored` marks
  };
  Kind kind = kAll;
  uint8_t skipped = 0;
  // 0xFF for every index that is stored and 0 for the others, whatever the kind.
  std::array<uint8_t, 256> stored{};
};

// The rule of a draw from a sprite with `palette`: in mask mode only the indices whose
// colour is opaque (alpha 255) are stored, in any other mode all of them.
IndexRule StoredIndices(const std::array<Pixel, 256>& palette, Pixel::Mode mode);

// Each of the `count` indices at `from` that `rule` stores is stored at `to`; the others
// leave `to` as it was. `to` and `from` do not overlap.
void DrawIndices(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule, RowCode code = RowCode::kSimd);

// As DrawIndices() onto indices that were cleared: `to` gets the index where it is stored
// and `blank` elsewhere, whatever `to` held.
void DrawIndicesOntoBlank(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule, uint8_t blank,
                          RowCode code = RowCode::kSimd);

// As DrawIndices() with the run mirrored: to[i] takes from[count - 1 - i].
void DrawIndicesMirrored(uint8_t* to, const uint8_t* from, size_t count, const IndexRule& rule,
                         RowCode code = RowCode::kSimd);

}  // namespace olc

#endif  // OLC_INDEX_ROWS_H
