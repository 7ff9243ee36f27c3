#pragma once

#include <ostream>
#include <string>

// A case of a table of tests that differ in one kind of thing: its name (the
// test's, and what a failure prints) and the kind.
template <class Kind>
struct NamedCase {
    const char* name;
    Kind kind;
};

template <class Kind>
void PrintTo(const NamedCase<Kind>& named, std::ostream* out)
{
    *out << named.name;
}

// The name INSTANTIATE_TEST_SUITE_P gives each case.
struct CaseName {
    template <class Info>
    std::string operator()(const Info& test) const
    {
        return test.param.name;
    }
};
