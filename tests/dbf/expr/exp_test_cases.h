#pragma once
// Tables of expression cases: each expression's outcome as exp_test_link.h renders it.

#include "tests/dbf/expr/exp_test_link.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

struct ExpressionCase {
    const char* expression;
    std::string outcome;
};

inline void expectOutcomes(TdzExpUserLink* link, std::initializer_list<ExpressionCase> cases,
                           HandlerSettings settings = {}) {
    for (const ExpressionCase& c : cases) {
        EXPECT_EQ(outcomeOf(link, c.expression, settings), c.outcome) << c.expression;
    }
}
