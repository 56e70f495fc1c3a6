#include "search/match/pattern/RequiredLiteral.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace pattern {
namespace {

// A choice of literals, one of which every match holds; nullopt for none.
using Choice = std::optional<std::vector<Literal>>;

// The longer the shortest literal of a choice, the less content it lets through; of two equal
// ones, fewer literals are fewer passes.
bool Better(const std::vector<Literal>& a, const Choice& b) {
  if (!b) return true;
  auto shortest = [](const std::vector<Literal>& c) {
    std::size_t n = SIZE_MAX;
    for (const Literal& l : c) n = std::min(n, l.size());
    return n;
  };
  const std::size_t x = shortest(a), y = shortest(*b);
  return x != y ? x > y : a.size() < b->size();
}

bool Narrow(const Node& n) {
  return n.kind == Node::Bytes && n.set.any() && n.set.count() <= kWidestLiteralByte;
}

// Copies of a repeated byte written into a literal, at most: enough to make it rare.
constexpr int kRepeatsWritten = 16;

Choice Required(const Node& n);

// A sequence: its runs of narrow bytes, each a literal of its own, and what its other items
// require. Assertions match no byte and leave a run whole.
Choice RequiredOfSequence(const Node& n) {
  Choice best;
  Literal run;
  auto endRun = [&] {
    if (!run.empty() && Better({run}, best)) best = std::vector<Literal>{run};
    run.clear();
  };
  for (const Node& c : n.children) {
    if (Narrow(c)) {
      run.push_back(c.set);
    } else if (c.kind == Node::Repeat && c.min > 0 && Narrow(c.children[0])) {
      // The first copies follow what came before; the last copies precede what comes after.
      const Literal copies(std::size_t(std::min(c.min, kRepeatsWritten)), c.children[0].set);
      run.insert(run.end(), copies.begin(), copies.end());
      if (c.max != c.min || c.min > kRepeatsWritten) {
        endRun();
        run = copies;
      }
    } else if (!IsAssertion(c)) {
      endRun();
      Choice inner = Required(c);
      if (inner && Better(*inner, best)) best = std::move(inner);
    }
  }
  endRun();
  return best;
}

Choice Required(const Node& n) {
  switch (n.kind) {
    case Node::Bytes:
      if (!Narrow(n)) return std::nullopt;
      return std::vector<Literal>{Literal{n.set}};
    case Node::Concat:
      return RequiredOfSequence(n);
    case Node::Alt: {
      std::vector<Literal> any;
      for (const Node& c : n.children) {
        Choice inner = Required(c);
        if (!inner) return std::nullopt;  // a branch that holds no literal
        for (Literal& l : *inner)
          if (std::find(any.begin(), any.end(), l) == any.end()) any.push_back(std::move(l));
      }
      if (any.size() > kMostLiterals) return std::nullopt;
      return any;
    }
    case Node::Repeat:
      if (n.min == 0) return std::nullopt;
      return Required(n.children[0]);
    default:
      return std::nullopt;  // an assertion holds no byte
  }
}

}  // namespace

std::vector<Literal> RequiredLiterals(const Node& tree) {
  Choice choice = Required(tree);
  return choice ? std::move(*choice) : std::vector<Literal>();
}

}  // namespace pattern
