// DirectSound object, WAV loading and the buffer methods as the game calls them.
#include "sound_fixture.h"

namespace {

// The cast keeps only the low byte, so a long run wraps: with first = 0x80, index 0x7F holds 0xFF
// and index 0x80 holds 0x00.
std::vector<uint8_t> bytes_of(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(first + i);
    return v;
}

}  // namespace

// Calls method 0x18 of the root object twice and compares the two results. `removed` reports the
// argument bytes the callee took off the stack: the object pointer plus two arguments make 12.
TEST_F(SoundTest, DirectSoundCreateGoesThroughTheRootObjectAndIsASingleton) {
    uint32_t dx = dx7_create();
    ASSERT_NE(dx, 0u);
    uint32_t r1 = kit_var(0), r2 = kit_var(0);
    int removed = 0;
    EXPECT_EQ(call(dx, 0x18, {0, r1}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 12);
    EXPECT_EQ(call(dx7_create(), 0x18, {0, r2}), DX_S_OK);
    uint32_t o = gm_rd32(r1);
    ASSERT_NE(o, 0u);
    EXPECT_EQ(gm_rd32(r2), o);
    EXPECT_EQ(vbo_class(o), k_ds);
    EXPECT_STREQ(k_ds->name, "DirectSound");
    // The word at +4 is the reference count. Both creations handed out the same object, so it
    // stands at 2.
    EXPECT_EQ(gm_rd32(o + 4), 2u);
    // Two creations but one line: the second call must not set up the audio output again.
    EXPECT_EQ(kit_log_count("som: 44100 Hz, 2 canais, buffer de 1024 amostras"), 1);
    EXPECT_EQ(call(o, 0x28, {0x10001, 2}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 12);
    // Methods the game never calls have no entry: the run stops naming the slot.
    call(o, 0x1C, {0, 0});
    EXPECT_EQ(kit_log_count("DirectSound: vtable +0x01C ainda não implementado"), 1);
}

TEST_F(SoundTest, LoadDecodesSamplesAndWritesBackTheFormat) {
    ds();
    // 8-bit mono, 1000 data bytes: 0x80 is silence, 0xFF the top.
    skit_wav_spec s;
    s.bits = 8;
    s.rate = 22050;
    // Starting at 0x80 and wrapping at 256, the data puts silence at index 0, the highest byte at
    // 0x7F and the lowest at 0x80, which the sample checks below rely on.
    s.data = bytes_of(1000, 0x80);
    skit_write(temp + "/m8.wav", skit_wav(s));
    uint32_t desc = kit_alloc(20), fmt = kit_alloc(18), res = kit_var(0);
    int removed = 0;
    // The name is in upper case while the file was written as m8.wav, so this load also needs a
    // lookup that ignores case.
    EXPECT_EQ(call(g_dsound, 0x18, {kit_bstr("C:\\TEMP\\M8.WAV"), desc, fmt, res}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 20);
    uint32_t b = gm_rd32(res);
    snd_rec* r = rec(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(vbo_class(b), k_buf);
    // The word at +8 is the buffer's index into g_snd, which ties the guest object to its host
    // record.
    EXPECT_EQ(gm_rd32(b + 8), (uint32_t)(r - g_snd));
    EXPECT_EQ(r->frames, 1000u);
    EXPECT_EQ(r->channels, 1u);
    EXPECT_EQ(r->samples[0], 0);            // 0x80
    // 8-bit samples are unsigned and get widened around 0x80: (0xFF - 0x80) * 256 = 0x7F00, and
    // (0x00 - 0x80) * 256 = -32768.
    EXPECT_EQ(r->samples[0x7F], 0x7F00);    // 0xFF
    EXPECT_EQ(r->samples[0x80], -32768);    // 0x00
    // Index 1000 lies one past the last frame, so the sample storage must be one frame longer than
    // r->frames and that frame must be zero.
    EXPECT_EQ(r->samples[1000], 0);         // spare frame
    EXPECT_EQ(r->frequency, 22050u);
    // The descriptor gets its own size, 20, in the first word and the length of the data in bytes
    // at +8.
    EXPECT_EQ(gm_rd32(desc), 20u);
    EXPECT_EQ(gm_rd32(desc + 8), 1000u);
    // From here the 18 bytes follow the WAVEFORMATEX layout: tag, channels, rate, bytes per
    // second, block align, bits, extra size. For 8-bit mono the bytes per second equal the rate,
    // 22050 * 1.
    EXPECT_EQ(gm_rd16(fmt), 1);
    EXPECT_EQ(gm_rd16(fmt + 2), 1);
    EXPECT_EQ(gm_rd32(fmt + 4), 22050u);
    EXPECT_EQ(gm_rd32(fmt + 8), 22050u);
    EXPECT_EQ(gm_rd16(fmt + 12), 1);
    EXPECT_EQ(gm_rd16(fmt + 14), 8);
    EXPECT_EQ(gm_rd16(fmt + 16), 0);
}

// Files that load, with what they must give.
struct good_case { const char* what; skit_wav_spec spec; uint32_t frames; uint32_t data_len; int16_t first_left; };

TEST_F(SoundTest, LoadAcceptsTheSupportedShapes) {
    skit_wav_spec stereo_over;
    stereo_over.channels = 2;
    // Five 16-bit values are 10 bytes; at 4 bytes per stereo frame that gives 2 whole frames, and
    // the last 2 bytes make no frame.
    stereo_over.data = skit_pcm16({100, -100, 200, -200, 300});  // 2.5 frames present
    // The reported length must be cut to the 10 bytes really there, not the 4000 in the chunk
    // header.
    stereo_over.data_claim = 4000;                                   // claims far more than the file holds
    skit_wav_spec odd_chunk;
    odd_chunk.data = skit_pcm16({7, 8, 9});
    // RIFF chunks start on even offsets, so a pad byte follows the 3 bytes. A loader that forgot
    // it would look for the next chunk one byte early.
    odd_chunk.extra = {1, 2, 3};                                     // odd chunk, padded
    skit_wav_spec extensible;
    extensible.tag = 0xFFFE;
    extensible.rate = 11025;
    extensible.data = skit_pcm16({-5});
    skit_wav_spec no_frame;
    no_frame.channels = 2;
    no_frame.data = {1, 2, 3};                                       // less than one 4-byte frame
    const good_case cases[] = {
        {"oversized stereo data", stereo_over, 2, 10, 100},
        {"odd chunk before fmt", odd_chunk, 3, 6, 7},
        {"extensible tag", extensible, 1, 2, -5},
        {"no whole frame", no_frame, 0, 3, 0},
    };
    ds();
    int n = 0;
    for (const good_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = "g" + std::to_string(n++) + ".wav";
        uint32_t desc = kit_alloc(20);
        skit_write(temp + "/" + name, skit_wav(c.spec));
        uint32_t res = kit_var(0);
        // The format pointer is 0 here: the caller may leave it out and still get the descriptor
        // filled in.
        EXPECT_EQ(call(g_dsound, 0x18, {kit_bstr(("C:\\TEMP\\" + name).c_str()), desc, 0, res}), DX_S_OK);
        snd_rec* r = rec(gm_rd32(res));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->frames, c.frames);
        EXPECT_EQ(gm_rd32(desc + 8), c.data_len);
        // For the case with 0 frames this reads the zeroed spare frame, so the sample storage must
        // exist even then.
        EXPECT_EQ(r->samples[0], c.first_left);
    }
}

// An empty `file` means none is written. The two flags pick which extra log line is expected
// besides the general failure line; with both false, neither may appear.
struct bad_case { const char* what; std::vector<uint8_t> file; bool unsupported; bool bad_rate = false; };

TEST_F(SoundTest, DamagedOrUnsupportedFilesAreRefused) {
    // Starts from a valid four-sample file and lets each case spoil one aspect, so a refusal can
    // be put down to that aspect.
    auto wav = [](auto edit) { skit_wav_spec s; s.data = skit_pcm16({1, 2, 3, 4}); edit(s); return skit_wav(s); };
    std::vector<uint8_t> not_riff = wav([](skit_wav_spec&) {});
    not_riff[0] = 'X';
    std::vector<uint8_t> chunk_past_end = wav([](skit_wav_spec& s) { s.extra = {0}; });
    // The junk chunk follows the 12-byte RIFF header, so its little-endian length is at bytes 16
    // to 19. Byte 19 stays 0, which makes the length 0x00FFFFFF, far beyond the file.
    chunk_past_end[16] = 0xFF; chunk_past_end[17] = 0xFF; chunk_past_end[18] = 0xFF;  // junk length runs off
    const bad_case cases[] = {
        {"missing file", {}, false},
        {"too short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, false},
        {"not RIFF", not_riff, false},
        {"data before fmt", wav([](skit_wav_spec& s) { s.data_first = true; }), false},
        {"chunk past the end", chunk_past_end, false},
        {"24-bit", wav([](skit_wav_spec& s) { s.bits = 24; }), true},
        {"3 channels", wav([](skit_wav_spec& s) { s.channels = 3; }), true},
        {"compressed tag", wav([](skit_wav_spec& s) { s.tag = 2; }), true},
        // Block align smaller than a frame would make the sample count reach
        // past the data chunk and the file buffer.
        {"block align 1 for 16-bit stereo", wav([](skit_wav_spec& s) { s.channels = 2; s.block_align = 1; }), true},
        // The playback frequency starts at the file's rate: outside what
        // SetFrequency accepts it would stand still (0) or be reported back
        // as no buffer can play.
        {"rate 0", wav([](skit_wav_spec& s) { s.rate = 0; }), false, true},
        {"rate 99", wav([](skit_wav_spec& s) { s.rate = 99; }), false, true},
        {"rate 200001", wav([](skit_wav_spec& s) { s.rate = 200001; }), false, true},
        {"rate 4294967295", wav([](skit_wav_spec& s) { s.rate = 0xFFFFFFFFu; }), false, true},
    };
    ds();
    int n = 0;
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the log for each case; otherwise the lines of earlier cases would add to the
        // counts below.
        kit_log_begin();
        std::string name = "b" + std::to_string(n++) + ".wav";
        if (!c.file.empty()) skit_write(temp + "/" + name, c.file);
        // Nonzero markers, so that even a stray write of zero to either output would show.
        uint32_t desc = kit_var(0x1234), res = kit_var(0x5678);
        // The caller gets the same code for every kind of refusal; only the log tells the reasons
        // apart.
        EXPECT_EQ(call(g_dsound, 0x18, {kit_bstr(("C:\\TEMP\\" + name).c_str()), desc, 0, res}), DSERR_FILENOTFOUND);
        EXPECT_EQ(gm_rd32(res), 0x5678u);   // nothing written back
        EXPECT_EQ(gm_rd32(desc), 0x1234u);
        EXPECT_EQ(kit_log_count(("som: CreateSoundBufferFromFile falhou para \"C:\\TEMP\\" + name + "\" (de 0xfffffff0)").c_str()), 1);
        EXPECT_EQ(kit_log_count("som: formato de .wav não suportado em"), c.unsupported ? 1 : 0);
        EXPECT_EQ(kit_log_count("som: taxa de amostragem de .wav fora do limite em"), c.bad_rate ? 1 : 0);
    }
    // A refused load must not keep a slot, or repeated failures would use up the table.
    for (const snd_rec& r : g_snd) EXPECT_EQ(r.in_use, 0u);
}

TEST_F(SoundTest, RateLineNamesTheFileAndTheRate) {
    struct row { uint32_t rate; const char* line; };
    const row rows[] = {
        {0, "som: taxa de amostragem de .wav fora do limite em \"C:\\TEMP\\r.wav\" (0 Hz; aceita de 100 a 200000)"},
        {0xFFFFFFFFu,
         "som: taxa de amostragem de .wav fora do limite em \"C:\\TEMP\\r.wav\" (4294967295 Hz; aceita de 100 a 200000)"},
    };
    for (const row& q : rows) {
        skit_wav_spec s;
        s.rate = q.rate;
        s.data = skit_pcm16({1, 2});
        kit_log_begin();
        uint32_t st = 0;
        EXPECT_EQ(load("r.wav", skit_wav(s), &st), 0u) << q.rate;
        EXPECT_EQ(st, DSERR_FILENOTFOUND) << q.rate;
        EXPECT_EQ(kit_log_count(q.line), 1) << q.rate << "\n" << kit_log_text();
    }
}

// The edges of the range load, and every frequency a buffer reports, from
// the load, SetFrequency or its "original" 0, lies in the range.
TEST_F(SoundTest, RatesAtTheEdgesLoadAndFrequenciesStayInTheRange) {
    const uint32_t rates[] = {100, 200000};
    // Both limits, their neighbours outside, the signed extremes, and 0, which asks for the file's
    // own rate.
    const int32_t sets[] = {0, 1, 99, 100, 200000, 200001, -1, INT32_MIN, INT32_MAX};
    for (uint32_t rate : rates) {
        skit_wav_spec s;
        s.rate = rate;
        s.data = skit_pcm16({1, 2});
        uint32_t b = load("e.wav", skit_wav(s));
        ASSERT_NE(b, 0u) << rate;
        EXPECT_EQ(get(b, B_GETFREQ), rate);
        for (int32_t f : sets) {
            call(b, B_SETFREQ, {(uint32_t)f});
            uint32_t got = get(b, B_GETFREQ);
            EXPECT_GE(got, (uint32_t)SND_FREQ_MIN) << rate << " " << f;
            EXPECT_LE(got, (uint32_t)SND_FREQ_MAX) << rate << " " << f;
            if (f == 0) {
                EXPECT_EQ(got, rate);
            }
        }
    }
}

TEST_F(SoundTest, UnsupportedFormatLineNamesTheFormat) {
    skit_wav_spec s;
    s.bits = 24;
    s.channels = 1;
    // Six bytes are two whole 24-bit mono frames, so the data is well formed and only the sample
    // format can cause the refusal.
    s.data = bytes_of(6);
    EXPECT_EQ(load("f.wav", skit_wav(s)), 0u);
    EXPECT_EQ(kit_log_count("som: formato de .wav não suportado em \"C:\\TEMP\\f.wav\" (tag 1, 1 canais, 24 bits)"), 1);
}

TEST_F(SoundTest, TheSameFileLoadsIntoIndependentBuffers) {
    skit_wav_spec s;
    s.data = skit_pcm16({1, 2, 3, 4});
    auto f = skit_wav(s);
    uint32_t a = load("d.wav", f), b = load("d.wav", f);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(rec(a), rec(b));
    EXPECT_NE(rec(a)->samples, rec(b)->samples);
    // Changing one buffer must leave the other at its initial volume of 0, so settings belong to
    // the buffer and not to the file.
    call(a, B_SETVOL, {(uint32_t)-600});
    EXPECT_EQ(get(b, B_GETVOL), 0u);
}

TEST_F(SoundTest, VolumePanAndFrequency) {
    skit_wav_spec s;
    s.rate = 22050;
    s.data = skit_pcm16({0, 0});
    uint32_t b = load("v.wav", skit_wav(s));
    snd_rec* r = rec(b);
    ASSERT_NE(r, nullptr);
    // Gains are fixed point with 4096 as full scale: 4096 * 10^(v / 2000), rounded. At -600 that
    // is 2052.9, stored as 2053. Positive pan lowers the left side, negative pan the right, and
    // the volume applies to both.
    struct { int32_t vol, pan, l, r; } gains[] = {
        {0, 0, 4096, 4096},
        {-10000, 0, 0, 0},
        {-600, 0, 2053, 2053},
        {0, 10000, 0, 4096},
        {0, -10000, 4096, 0},
        {0, 2000, 410, 4096},       // 4096 / 10 + 0.5
        {-600, -600, 2053, 1029},   // 4096 x 10^-0.6 = 1028.9
        {500, 0, 4096, 4096},
    };
    for (auto& g : gains) {
        SCOPED_TRACE(testing::Message() << g.vol << " " << g.pan);
        int removed = 0;
        EXPECT_EQ(call(b, B_SETVOL, {(uint32_t)g.vol}, &removed), DX_S_OK);
        EXPECT_EQ(removed, 8);
        EXPECT_EQ(call(b, B_SETPAN, {(uint32_t)g.pan}), DX_S_OK);
        EXPECT_EQ(r->gain_l, g.l);
        EXPECT_EQ(r->gain_r, g.r);
        // The getters return what was set, not what took effect: volume 500 reads back as 500
        // although the gain stops at 4096.
        EXPECT_EQ(get(b, B_GETVOL), (uint32_t)g.vol);
        EXPECT_EQ(get(b, B_GETPAN), (uint32_t)g.pan);
    }
    // The order matters: 0 comes after other settings and must bring back the file's 22050, not
    // the last value. -5 gives 100 because the argument is taken as signed; read as unsigned it
    // would end at the upper limit.
    struct { int32_t set; uint32_t got; } freqs[] = {{44100, 44100}, {50, 100}, {0, 22050}, {300000, 200000}, {-5, 100}};
    for (auto& f : freqs) {
        call(b, B_SETFREQ, {(uint32_t)f.set});
        EXPECT_EQ(get(b, B_GETFREQ), f.got) << f.set;
    }
}

TEST_F(SoundTest, PositionStatusPlayAndStop) {
    skit_wav_spec s;
    s.channels = 2;
    // 20 stereo frames of 4 bytes, so valid byte offsets run from 0 to 79.
    s.data = skit_pcm16(std::vector<int16_t>(2 * 20, 1));
    uint32_t b = load("p.wav", skit_wav(s));
    snd_rec* r = rec(b);
    ASSERT_NE(r, nullptr);
    uint32_t cur = kit_alloc(8);
    // The position is counted in frames and may be fractional. GetPos drops the fraction and
    // converts to bytes: 10.5 becomes frame 10, offset 40, written to both words.
    r->position = 10.5;
    int removed = 0;
    EXPECT_EQ(call(b, B_GETPOS, {cur}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 8);
    EXPECT_EQ(gm_rd32(cur), 40u);
    EXPECT_EQ(gm_rd32(cur + 4), 40u);
    call(b, B_SETPOS, {4 * 7 + 3});     // inside frame 7
    EXPECT_EQ(r->position, 7.0);
    call(b, B_SETPOS, {4 * 20});        // past the end: back to the start
    EXPECT_EQ(r->position, 0.0);

    EXPECT_EQ(get(b, B_GETSTATUS), 0u);
    call(b, B_PLAY, {0});
    EXPECT_EQ(get(b, B_GETSTATUS), DSBSTATUS_PLAYING);
    // Play on a buffer that is already playing still takes over the new looping flag.
    call(b, B_PLAY, {DSBPLAY_LOOPING});
    EXPECT_EQ(get(b, B_GETSTATUS), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    call(b, B_SETPOS, {4 * 5});
    EXPECT_EQ(call(b, B_STOP, {}, &removed), DX_S_OK);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(get(b, B_GETSTATUS), 0u);
    EXPECT_EQ(r->position, 5.0);        // Stop keeps the position
}

TEST_F(SoundTest, PlayWithoutFramesOrDeviceDoesNotPlay) {
    skit_wav_spec s;
    s.data = {};
    uint32_t empty = load("e.wav", skit_wav(s));
    // An empty data chunk is no load error, so it is Play that has to leave the buffer stopped.
    ASSERT_NE(empty, 0u);
    call(empty, B_PLAY, {0});
    EXPECT_EQ(get(empty, B_GETSTATUS), 0u);
}

TEST_F(SoundTest, ReleaseFreesTheSlotAndRetiresTheObject) {
    skit_wav_spec s;
    s.data = skit_pcm16({1, 2});
    uint32_t b = load("r.wav", skit_wav(s));
    snd_rec* r = rec(b);
    ASSERT_NE(r, nullptr);
    // Left looping on purpose: the last Release has to stop the sound itself, not wait for it to
    // end.
    call(b, B_PLAY, {DSBPLAY_LOOPING});
    call(b, 0x04, {});                               // AddRef: count 2
    EXPECT_EQ(call(b, B_RELEASE, {}), 1u);
    EXPECT_EQ(r->in_use, 1u);
    int removed = 0;
    EXPECT_EQ(call(b, B_RELEASE, {}, &removed), 0u);
    EXPECT_EQ(removed, 4);
    EXPECT_EQ(r->in_use, 0u);
    EXPECT_EQ(r->playing, 0u);
    EXPECT_EQ(r->samples, nullptr);
    // The guest object changes class when its count reaches 0, so a stale pointer can no longer
    // reach the slot, which may already have a new owner.
    EXPECT_EQ(vbo_class(b), k_buf_dead);
    // The slot is free for the next load.
    uint32_t c = load("r.wav", skit_wav(s));
    EXPECT_EQ(rec(c), r);
    // Any call on the retired object stops with the dispatcher's message.
    call(b, B_PLAY, {0});
    EXPECT_EQ(kit_log_count("DirectSoundBuffer já liberado: vtable +0x044 ainda não implementado"), 1);
}

TEST_F(SoundTest, MethodsOnAForeignObjectAnswerInvalidParam) {
    skit_wav_spec s;
    s.data = skit_pcm16({1, 2});
    uint32_t b = load("i.wav", skit_wav(s));
    ASSERT_NE(b, 0u);
    // A buffer-class object that owns no slot (its index points at another buffer's slot).
    uint32_t fake = vbo_new(k_buf, DX_OBJ_SIZE);
    // With a valid index copied from b, an index check alone would accept the fake; the methods
    // must also check that the slot belongs to the calling object.
    gm_wr32(fake + 8, gm_rd32(b + 8));
    uint32_t v = kit_var(77);
    // The same argument serves as output pointer for the getters and as plain value for Play and
    // the setters, so one loop covers both kinds.
    for (uint32_t off : {B_GETPOS, B_GETVOL, B_GETPAN, B_GETFREQ, B_GETSTATUS, B_PLAY, B_SETPOS, B_SETVOL, B_SETPAN, B_SETFREQ}) {
        int removed = 0;
        EXPECT_EQ(call(fake, off, {v}, &removed), DSERR_INVALIDPARAM) << off;
        // The refusal must still remove the object pointer and the argument, 8 bytes, or the
        // guest's stack would be off after the call.
        EXPECT_EQ(removed, 8) << off;
    }
    EXPECT_EQ(call(fake, B_STOP, {}), DSERR_INVALIDPARAM);
    EXPECT_EQ(gm_rd32(v), 77u);
    // SetVol on the fake ran with b's index, so an unchanged volume shows that the call did not
    // reach b's record.
    EXPECT_EQ(rec(b)->volume, 0);
    EXPECT_EQ(call(fake, B_RELEASE, {}), DSERR_INVALIDPARAM);
    EXPECT_EQ(gm_rd32(fake + 4), 0u);   // the count still went down
    EXPECT_NE(rec(b), nullptr);         // the real owner keeps its slot
}

TEST_F(SoundTest, TheTableHoldsAThousandAndTwentyFourBuffers) {
    skit_wav_spec s;
    s.data = skit_pcm16({1});
    skit_write(temp + "/t.wav", skit_wav(s));
    ds();
    uint32_t name = kit_bstr("C:\\TEMP\\t.wav"), res = kit_var(0);
    // Nothing is released between loads, so each success takes another slot until all SND_SLOTS
    // are used.
    for (int i = 0; i < SND_SLOTS; i++) ASSERT_EQ(call(g_dsound, 0x18, {name, 0, 0, res}), DX_S_OK) << i;
    // A full table is reported with the same code as a missing file, though the file exists and
    // has just loaded many times.
    EXPECT_EQ(call(g_dsound, 0x18, {name, 0, 0, res}), DSERR_FILENOTFOUND);
    EXPECT_EQ(kit_log_count("som: CreateSoundBufferFromFile falhou"), 1);
}
