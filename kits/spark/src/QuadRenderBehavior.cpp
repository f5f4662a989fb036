/*
 * Maps a particle's texture index to the texture coordinates of one cell in a grid atlas.
 */
#include "SPK/QuadRenderBehavior.h"

#include "SPK/Group.h"
#include "SPK/Log.h"

#include "MathUtil.h"

#include <cmath>

namespace SPK {

void QuadRenderBehavior::setAtlasDimensions(int columns, int rows) {
    if (columns < 1 || rows < 1) {
        logMessage(LogLevel::Warning, "QuadRenderBehavior::setAtlasDimensions(int,int) - dimensions must be at "
                                      "least 1 - values below 1 are set to 1");
    }
    // Both stay at least 1 because computeAtlasCell() takes remainders by them.
    columns_ = columns < 1 ? 1 : columns;
    rows_ = rows < 1 ? 1 : rows;
}

AtlasCell QuadRenderBehavior::computeAtlasCell(float textureIndex) const {
    const long long cells = static_cast<long long>(columns_) * rows_;
    long long i = 0;
    // Negative, NaN and infinite indices fall back to cell 0, as do values of 9e18 and above,
    // which approach the limit of long long.
    if (std::isfinite(textureIndex) && textureIndex > 0.0f)
        i = textureIndex >= 9.0e18f ? 0 : static_cast<long long>(textureIndex);
    // Indices past the last cell wrap. In a 4 by 2 atlas, 6.7 truncates to cell 6, column 2 of row
    // 1, and index 9 becomes cell 1.
    i %= cells;
    AtlasCell cell;
    const float du = getAtlasReciprocalX(), dv = getAtlasReciprocalY();
    cell.uMin = static_cast<float>(i % columns_) * du;
    cell.uMax = cell.uMin + du;
    cell.vMin = static_cast<float>(i / columns_) * dv;
    cell.vMax = cell.vMin + dv;
    return cell;
}

} // namespace SPK
