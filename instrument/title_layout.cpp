// Implements LayoutTitle (title_layout.h).

#include "instrument/title_layout.h"

#include <cstdlib>

// The height is taken without its sign: a positive font height from the settings file must move
// down the page like the usual negative one, not up over the lines above.
TitleLayout LayoutTitle(const std::vector<int>& lineWidths, int pageWidth, int lineHeight, int y) {
    const int step = std::abs(lineHeight);
    TitleLayout layout{{}, y};
    for (int width : lineWidths) {
        layout.lines.push_back({(pageWidth - width) / 2, layout.nextY});
        layout.nextY += step;
    }
    layout.nextY += step;
    return layout;
}
