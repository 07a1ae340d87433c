// Box-filter shrinking of pictures that are larger than a texture may be.
#include "tools/BoxFilter.h"

#include <new>

// Shrinks a picture as its rows stream in, so the whole source is never held here. begin fixes the
// target size and works out which source columns and rows fall into each target texel; addRow,
// called once per row from the top down, adds samples into per-texel sums; finish divides the sums
// into bytes. The index tables built by begin serve both later steps, so it must succeed first.
TextureSize fittedSize(int width, int height, int maxSide) {
    if (width <= maxSide && height <= maxSide) return {width, height};
    const long long longer = width >= height ? width : height;
    const long long shorter = width >= height ? height : width;
    // Adding half the divisor before dividing rounds to nearest: 1000 x 300 with maxSide 256 gives
    // 154600 / 2000 = 77, for an exact 76.8.
    long long scaled = (2 * shorter * maxSide + longer) / (2 * longer);  // rounded to nearest
    if (scaled < 1) scaled = 1;
    if (width >= height) return {maxSide, static_cast<int>(scaled)};
    return {static_cast<int>(scaled), maxSide};
}

// The first of the source indices that map to target index t, for t in 0..target:
// source index s belongs to target index floor(s * target / source).
static std::unique_ptr<int[]> firstSourceIndices(int source, int target) {
    // One entry more than there are targets: the last equals source and closes the final range.
    std::unique_ptr<int[]> first(new (std::nothrow) int[target + 1]);
    if (!first) return first;
    // The division rounds up. Source 10 and target 4 give 0, 3, 5, 8, 10, so the targets take 3,
    // 2, 3 and 2 indices.
    for (int t = 0; t <= target; ++t)
        first[t] = static_cast<int>((static_cast<long long>(t) * source + target - 1) / target);
    return first;
}

bool BoxFilter::begin(int width, int height) {
    if (width < 1 || height < 1) return false;
    m_sourceWidth = width;
    m_sourceHeight = height;
    m_rowsSeen = 0;
    m_targetRow = 0;
    m_target = fittedSize(width, height, m_maxSide);
    m_firstColumn = firstSourceIndices(width, m_target.width);
    m_firstRow = firstSourceIndices(height, m_target.height);
    const std::size_t sumCount = static_cast<std::size_t>(m_target.width) * m_target.height * 3;
    // The trailing parentheses zero the sums, which addRow relies on.
    m_sums.reset(new (std::nothrow) unsigned long long[sumCount]());
    return m_firstColumn && m_firstRow && m_sums;
}

void BoxFilter::addRow(const unsigned char* rgb) {
    // Surplus rows are ignored; they would run past the end of m_firstRow.
    if (m_rowsSeen >= m_sourceHeight) return;
    while (m_rowsSeen >= m_firstRow[m_targetRow + 1]) ++m_targetRow;
    unsigned long long* sums = m_sums.get() + static_cast<std::size_t>(m_targetRow) * m_target.width * 3;
    // Every source column adds into exactly one target column.
    for (int t = 0; t < m_target.width; ++t, sums += 3) {
        for (int x = m_firstColumn[t]; x < m_firstColumn[t + 1]; ++x) {
            const unsigned char* pixel = rgb + static_cast<std::size_t>(x) * 3;
            sums[0] += pixel[0];
            sums[1] += pixel[1];
            sums[2] += pixel[2];
        }
    }
    ++m_rowsSeen;
}

bool BoxFilter::finish(RgbImage& out) {
    // The sums are released on success, so a second call returns false until begin runs again.
    if (!m_sums || m_rowsSeen != m_sourceHeight) return false;
    const std::size_t texels = static_cast<std::size_t>(m_target.width) * m_target.height;
    ByteBlock pixels = allocateBytes(texels * 3);
    if (!pixels.data) return false;
    unsigned char* texel = pixels.data.get();
    const unsigned long long* sums = m_sums.get();
    for (int v = 0; v < m_target.height; ++v) {
        const long long rows = m_firstRow[v + 1] - m_firstRow[v];
        for (int u = 0; u < m_target.width; ++u) {
            const unsigned long long count =
                static_cast<unsigned long long>(rows * (m_firstColumn[u + 1] - m_firstColumn[u]));
            // Adding half the count rounds to nearest: a sum of 7 over 4 pixels gives 9 / 4 = 2.
            // The result cannot pass 255.
            for (int c = 0; c < 3; ++c) *texel++ = static_cast<unsigned char>((*sums++ + count / 2) / count);
        }
    }
    out.width = m_target.width;
    out.height = m_target.height;
    out.pixels = std::move(pixels);
    m_sums.reset();
    return true;
}
