#pragma once
// Where the protocol title's lines go on the page: each centred (left of the edge when wider than
// the page), one line height below the one before, and one empty line left below the title.

#include <vector>

struct TitleLayout {
    struct Origin {
        int x;
        int y;  // top of the line
    };
    std::vector<Origin> lines;
    int nextY;  // where the page goes on below the title
};

TitleLayout LayoutTitle(const std::vector<int>& lineWidths, int pageWidth, int lineHeight, int y);
