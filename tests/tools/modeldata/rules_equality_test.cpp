// The private block rules compiled from the data files give the blocks the hand-written rules give.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "model/options/printer_facts.h"
#include "model/options/private_block.h"
#include "model/options/private_block_layout.h"

namespace {

// Runs each hand-written function and its ByRules counterpart on blocks that start out identical,
// then compares all kPrivateBlockSize bytes, so a difference in a field that no test names still
// fails. The kinds end with a plain 0, passed like the three named constants.
constexpr WORD kKinds[] = {kPdlKindPcl5e, kPdlKindPcl5c, kPdlKindPclXl, 0};

TEST(RulesEquality, InitialBlocksAreEqualForEveryModelAndKind) {
  for (LONG model = 0; model <= 2200; ++model) {
    for (WORD kind : kKinds) {
      std::array<BYTE, kPrivateBlockSize> a{}, b{};
      MDL_FillInitialPrivateBlock(a.data(), model, kind);
      MDL_FillInitialPrivateBlockByRules(b.data(), model, kind);
      ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0) << "model " << model << " kind " << kind;
    }
  }
}

TEST(RulesEquality, RefreshedWordsAreEqualForEveryModelLevelKindAndSwitch) {
  for (LONG model = 0; model <= 2200; ++model) {
    for (WORD kind : kKinds) {
      for (int n = -2; n <= 9; ++n) {
        for (DWORD accountSwitch : {0u, 1u, 2u}) {
          for (DWORD oldCap : {0u, 1u, 2u, 3u}) {
            for (DWORD locale : {kLocaleJapanese, 0x409u}) {
              std::array<BYTE, kPrivateBlockSize> a{}, b{};
              // The mask keeps the low 16 bits, so negative counts go in as large words: -2 is
              // stored as 0xFFFE.
              SetPrivateField(a.data(), private_field::OptionCount, static_cast<DWORD>(n) & 0xFFFF);
              SetPrivateField(a.data(), private_field::AccountSwitch, accountSwitch);
              SetPrivateField(a.data(), private_field::CapabilityWord, oldCap);
              // The nonzero start value exposes a side that leaves this word alone while the other
              // writes it.
              SetPrivateField(a.data(), private_field::FeatureWord, 0x12345678);
              // The copy must follow the last seed and precede the first computation, or the two
              // sides would start from different blocks.
              b = a;
              MDL_ComputeCapabilities(a.data(), model, kind, locale);
              MDL_ComputeCapabilitiesByRules(b.data(), model, kind, locale);
              ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0)
                  << "model " << model << " kind " << kind << " n " << n << " switch " << accountSwitch;
            }
          }
        }
      }
    }
  }
}

}  // namespace
