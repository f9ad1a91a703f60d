// Set-up of the screens' tests on top of the specials kit: the campaign
// script's literals (chosen keywords of four and seven characters), a script
// file in the temporary folder that the extraction double names and the
// deletion double removes, recording doubles of the save screen, the video
// player, the intro, the sprite loader, the high-score insert, the new-game
// and start-position procedures, and a real back buffer.
#pragma once
#include <string>
#include "../specials/specials_kit.h"
#include "kit/vfs_fixture.h"

namespace spk {

// Rnd for the screens' tests: `first` in order, then gi_rnd_irregular(k) for
// the k-th draw past them (never one repeated value, so that the order of the
// draws and their scaling show); t.rnd_calls counts every draw.
void screens_rnd(SpecialsTest& t, std::initializer_list<float> first);

class CampaignTest : public SpecialsTest {
public:
    vfs_fixture_roots roots;
    std::string script_dir;           // host folder of the extracted script
    int extractions = 0, deletions = 0;
    std::vector<std::string> videos;  // names given to the video player
    std::vector<std::string> scores;  // "name score id" per high-score insert
    uint32_t result = 0;              // the reader's Boolean

    void SetUp() override;
    // The script's text, written afresh at every extraction.
    std::string script;
    // One call of the reader: its Boolean result.
    bool step();
    int count(const std::string& line) const;
};

}  // namespace spk
