// The literals of the image on the roads the whole-game tests take.
#include "whole_kit.h"
#include "game/common/gamedata.h"

namespace wgk {

// Texts other tests of these procedures give the literals come first; the
// start-up road's own follow and win where both name an address.
const lit_text kTexts[] = {
    {lit::MissingField, ""},  // cycle
    {0x410AEC, "abre "},  // datafiles
    {0x410B0C, " ."},  // datafiles
    {0x410B20, "sistema: "},  // datafiles
    {0x410AD4, "feita"},  // datafiles
    {0x410CAC, "pronta"},  // datafiles
    {0x410634, "#I"},  // datafiles
    {0x410A30, "_m.bmp"},  // datafiles
    {0x410A40, "PNG"},  // datafiles
    {0x410BC0, "textura impossivel"},  // datafiles
    {0x410BF4, "Falta a mascara"},  // datafiles
    {lit::EmptyString, ""},  // datafiles
    {0x4109EC, "recarga"},  // datafiles
    {0x410A4C, "recarga feita"},  // datafiles
    {0x40F86C, "|"},  // datafiles
    {0x410A24, "#R"},  // datafiles
    {0x40FB9C, "\\tmp_"},  // datafiles
    {0x4109A8, "\\"},  // datafiles
    {0x4109E0, ".ol"},  // datafiles (three characters: the next literal follows at once)
    {lit::Backslash, "\\"},  // datafiles
    {lit::StageDamagedPrompt, "damaged"},  // datafiles
    {lit::StageSoundPack, "sounds"},  // datafiles
    {lit::StageMusicMissingPrompt, "no music"},  // datafiles
    {lit::StageDataReadLogLine, "data read"},  // datafiles
    {lit::MessageTextExtension, ".txt"},  // datafiles
    {lit::MessageTextLogLine, "texts"},  // datafiles
    {lit::MessageSectionOpen, "["},  // datafiles
    {lit::MessageSectionClose, "]"},  // datafiles
    {lit::MessageTextMissing, "no texts"},  // datafiles
    {0x4112A4, ".p"},  // datafiles
    {0x4111EC, "status|x"},  // datafiles
    {0x40D8DC, "ShadowSize"},  // forms
    {lit::ContainerHwndName, "hWnd"},  // forms
    {lit::ShadowClassPrefix, "Shadow"},  // forms
    {lit::ErrorButtonShortCaption, "Details >>"},  // forms
    {lit::ErrorButtonTallCaption, "<< Details"},  // forms
    {0x4144D8, "44D8"},  // frontend
    {0x4144E8, "44E8"},  // frontend
    {0x415610, "]"},  // frontend
    {0x4128F0, ".slot"},  // frontend
    // The save screen: its scratch file in the slot folder, the no-save line, the heading, the banner.
    {lit::SaveSlotScratchName, "tmp.bin"}, {0x412994, "Nao gravar"}, {0x412AA4, " campanha"}, {0x412ABC, "Escolha"},
    {0x412C4C, "Gravado!"},
    {lit::KeyboardGuid, "GUID_SysKeyboard"},  // input
    {lit::LogFileName, "jogo_log.txt"},  // mainloop
    {0x410DE4, "twice"},  // media
    {lit::LowerPriorityLog, "lower"},  // media
    {0x411CB0, "depth message"},  // media
    {0x411AC8, "ptr"},  // media
    {0x411AD4, "ident.txt"},  // media
    {0x411AF0, "MEDIA"},  // media
    {0x411B00, "c:"},  // media
    {0x411B18, ":\\"},  // media
    {0x411B24, "missing cs"},  // media
    {0x411B58, "missing ot"},  // media
    {0x411B80, "missing zz"},  // media
    {lit::CharsetLanguage, "cs"},  // media
    {lit::OtherLanguage, "ot"},  // media
    {lit::SequenceSoundPack, "boss.kpa"},  // objects
    {lit::SequenceSoundPrefix, "end"},  // objects
    {lit::SequenceSoundSuffix, ".wav"},  // objects
    {lit::HighscoreFileName, "Highscore.dat"},  // saves
    {lit::ConfigFileName, "config.cfg"},  // saves
    {lit::ConfigVersion, "09"},  // saves
    {lit::ConfigVersionRead, "xx"},  // saves
    {lit::DefaultLanguage, "P"},  // saves
    {lit::SetupTitle, "Setup v"},  // saves
    {lit::VersionSeparator, "."},  // saves
    {lit::IntroVideoFile, "intro.avi"},  // saves
    {0x412020, "["},  // screens
    {0x412034, "] "},  // screens
    {0x412044, "Mono"},  // screens
    {0x41254C, "Serif"},  // screens
    {0x412E74, "_"},  // screens
    {lit::MessageFieldDelimiter, "|"},  // ships
    {lit::PortraitHidden, "-"},  // ships
    {lit::PortraitNoiseOnly, "="},  // ships
    {lit::ChainTextBefore, "Chain "},  // ships
    {lit::ChainTextBetween, " bon "},  // ships (five characters: the restart save's file name follows)
    {0x412860u, " <- data"},  // stage
    {0x412884u, " first start failed"},  // stage
    {lit::MusicRestartLog, " start again failed"},  // stage
    {0x40FD80u, ":"},  // stage
    {0x411FA8u, "C"},  // stage
    {0x411FB8u, " P"},  // stage
    {0x411FCCu, " S1:"},  // stage
    {0x411FE0u, " S0:"},  // stage
    {0x411FF4u, " D"},  // stage
    {0x41200Cu, " R"},  // stage
    {lit::EmptyString, ""},
    {0x40E9C0u, "\\"}, {0x40E9C8u, "Saves"}, {0x40F814u, "pt"},
    {0x4135A8u, "Q1"}, {0x413648u, "|"}, {0x413654u, "Q2"}, {0x41368Cu, "Q3"}, {0x4136B4u, "inst"},
    {0x4136C4u, "Cap0"}, {0x4136F4u, "Cap1"}, {0x413734u, "Cap2"}, {0x4137A8u, "Cap3"}, {0x4137D4u, "Cap4"},
    {0x413808u, "Cap5"}, {0x413910u, "Cap6"}, {0x413940u, "Cap7"}, {0x413970u, "Cap8"}, {0x413998u, "Cap9"},
    {0x410218u, "/"}, {0x41345Cu, "/dire"}, {0x41346Cu, "/layer"}, {0x413480u, "/logit"}, {0x413194u, "/offset"},
    {0x4126D8u, "/tick"}, {0x413520u, "/dpath"}, {0x413448u, "DATA\\"}, {0x413494u, "old.log"},
    {0x4134ACu, "Delete old log?"}, {0x4134E4u, "= header ="}, {0x413500u, "Date: "}, {0x40FD9Cu, " "},
    {0x40FF4Cu, "."}, {0x413534u, "Two players?"}, {0x413554u, "Ship?"}, {0x413578u, ".kpa"},
    {0x413588u, "== end =="},
    // Pack extraction.
    {lit::FieldSeparator, "|"}, {lit::IncludeMarker, ";"}, {0x40E8D0, "#"}, {lit::PackFolder, "Data\\"},
    {0x40FB54, "kpx\\"}, {0x40FB68, "~\\"}, {0x40FB78, "extract "}, {0x40FB90, " r "},
    {0x40FCF8, "ue"}, {0x40FD04, "Ue"}, {0x40FD10, "ae"}, {0x40FD1C, "Ae"}, {0x40FD28, "oe"}, {0x40FD34, "Oe"},
    {0x40FD40, "ss"}, {0x40FEFC, "remove"}, {0x40FF40, "*.*"}, {0x40FF54, ".."},
    {0x40FF60, "busy "}, {0x40FF94, "attempts "},
    // The front end's picture set: the whole menu pack.
    {0x41163C, "Zevovuro.kpa"}, {0x41165C, "over.png"}, {0x411674, "dim.png"}, {0x411614, "dimc.png"},
    {0x41168C, "spin.png"},  {0x4116A8, "full.png"}, {0x4116C8, "back.png"}, {0x4116E0, "rot.png"},
    {0x411714, "layer.png"}, {0x411730, "beam.png"}, {0x41174C, "puff"},     {0x41175C, "glow.png"},
    {0x411774, "expl"},      {0x4112A4, ".png"},     {0x411784, "menu.bmp"}, {0x41179C, "flash.png"},
    {0x4117B4, "mask.bmp"},
    // The menu's own sounds and pictures.
    {0x41008C, "Sound.kpa"}, {0x413B68, "move.wav"}, {0x413B80, "a.wav"}, {0x41104C, "c.wav"},
    {0x413BA0, "Menu.kpa"}, {0x413BB8, "bgf"}, {0x413BCC, "bgg"}, {0x413BEC, "ship"}, {0x413C08, "_0"},
    {0x413C14, "b.png"}, {0x413C38, "c.png"}, {0x413C60, "d0.png"}, {0x413C84, "e0.png"}, {0x413CA8, "e1.png"},
    {0x413CCC, "panel.png"}, {0x413CEC, "a.png"},
    // The logo screens, the opening video, the menu music.
    {0x41425C, "Logo.kpa"}, {0x414274, "logo1.png"}, {0x4142A4, "logo2.png"}, {0x4142C8, "logo3.png"},
    {0x413F20, "logo.wav"}, {0x4142F4, "intro"}, {0x4132B8, ".avi"}, {0x414304, "Menu.ogg"},
    // The main page's texts in the default language.
    {0x414414, "MENU"}, {0x414424, "NEW"}, {0x414430, "LOAD"}, {0x414440, "OPTIONS"}, {0x414454, "SCORES"},
    {0x412688, "QUIT"},
    // The game's log and the high-score file (its name as the game folder has it), the table's default names.
    {lit::LogFileName, "log.txt"}, {lit::HighscoreFileName, "Highscore.dat"},
    {0x42A5D4u, "ALPHA"}, {0x42A5ECu, "BRAVO"}, {0x42A5FCu, "CHARLIE"}, {0x42A610u, "DELTA"}, {0x42A620u, "ECHO"},
    {0x42A630u, "FOXTROT"}, {0x42A644u, "GOLF"}, {0x42A650u, "HOTEL"}, {0x42A660u, "INDIA"}, {0x42A674u, "JULIETT"},
    {lit::Backslash, "\\"},
    // The campaign script: its pack and file, the line keywords, the stage line's delimiter.
    {0x413210u, "Camp.kpa"}, {0x413228u, "camp.txt"}, {0x413240u, "Rest"}, {0x413250u, "FILM"},
    {0x413278u, "Zone"}, {0x413288u, "|"}, {0x413290u, "Curtain"},
    // The stage loader: its loading screen, the stage's data file and its prompts.
    {lit::DefaultLoadingPicture, "load.bmp"}, {lit::LoadingPicturePack, "pics.kpa|"},
    {lit::StagePackMissingPrompt, "gone"}, {lit::StageDataExtension, ".dat"}, {lit::LoadingFont, "Face"},
    {lit::PercentSuffix, "%"}, {lit::LoadingTextCharset, "cyr"}, {lit::LoadingTextOther, "loading"},
    {lit::KeyPromptCharset, "cyr key"}, {lit::KeyPromptOther, "press a key"},
    {lit::StageIdentification, "STAGE-TEST-0001"},
    // The stage's restart save, in the extraction folder.
    {lit::SnapshotFileName, "kpx\\snap"}, {lit::SnapshotFileExtension, ".sav"}, {lit::SnapshotKillFailedPrompt, "kill failed"},
    // The status display's picture set: one letter per name part (some lie only eight bytes apart), a whole name where no number follows.
    {0x411264u, "A.png"}, {0x41142Cu, "B.png"}, {0x41144Cu, "C.png"}, {0x411490u, "D.png"}, {0x4114D0u, "E.png"}, {0x411500u, "F.png"}, {0x411530u, "G.png"}, {0x411558u, "H.png"},
    {0x411574u, "I.png"}, {0x411590u, "J.png"}, {0x4115A8u, "K.png"}, {0x4115CCu, "L.png"}, {0x4115E4u, "M.png"}, {0x4115FCu, "N.png"}, {0x411288u, "P"},
    {0x4112B4u, "Q"}, {0x4112CCu, "R"}, {0x4112ECu, "S"}, {0x4112F8u, "T"}, {0x411328u, "U"}, {0x411330u, "V"}, {0x4113C8u, "W"}, {0x4113ECu, "X"},
    {0x411414u, "Y"}, {0x41146Cu, "Z"}, {0x41147Cu, "a"}, {0x4114B4u, "b"}, {0x41162Cu, "c"}, {0x4112E0u, "d"}, {0x411340u, "f"}, {0x411358u, "g.png"},
    {0x411374u, "h.png"}, {0x4111A8u, "i.png"}, {0x411390u, "j.png"}, {0x4113A4u, "k.png"}, {0x4111C8u, "l"}, {0x4111D8u, "m"}, {0x4113B8u, "n"}, {0x41141Cu, ".png"},
    {0x4114C0u, ".png"},
    // The pause menu: its picture's pack and file, the saved frame, the upper entry, the title's joins.
    {lit::PausePackRequest, "Pause.kpa"}, {lit::PausePictureFile, "pause.png"}, {lit::PauseFrameFileName, "pause.bmp"},
    {0x412650, "RESUME"}, {0x412634, "RESUME"}, {0x412664, "RESUME"}, {0x412678, "QUIT"},
    {0x411A8C, " - "}, {0x4126BC, " & "}, {0x412698, "_"}, {0x4126A8, " "},
    // The game-over screen: its music, caption, fonts and the name lines' place texts.
    {lit::GameOverMusicFile, "over.ogg"}, {lit::GameOverMusicLog, "over music"}, {lit::GameOverCaptionFace, "Mono"},
    {0x412534u, "GAME OVER"}, {0x41255Cu, " rang "}, {0x412590u, " place "}, {0x412588u, "."},
};
const int kTextCount = (int)(sizeof kTexts / sizeof kTexts[0]);

const lit_num kNums[] = {
    {0x401390u, true, 4.0},
    {0x401398u, true, 1.0},
    {0x4013C0u, false, 10.0},
    {0x4013C8u, true, 3.0},
    {0x4013D0u, true, 5.0},
    {0x402C68, true, 255.0},
    {0x402C70, true, 2016.0},
    {0x402C78, true, 63488.0},
    {0x402C80, true, 31.0},
    {0x401890, true, 15.0},
    {0x407AC0, true, 0.01},
    {0x401740, true, 12.0},
    {lit::PartDamageOff, true, 0.0},
    {lit::ExtentSizeBias, false, 0.0},
    {lit::ErrorFormCentreDivisor, false, 1.0},
    {0x401738, false, 2.0},
    {0x401750, false, 5.0},
    {0x4024B4, false, 4.0},
    {0x401400, false, 0.0},
    {0x4016D0, false, 1.0},
    {0x40277C, false, 0.25},
    {0x402778, false, 0.75},
    {0x402770, true, 0.5},
    {0x4013F0, true, 1.5},
    {0x4016C8, true, 2.0},
    {0x402768, true, 1.5},
    {0x402530, true, 6.0},
    {0x4025F8, true, 3.0},
    {0x402648, true, 0.5},
    {0x4024B0, false, 6.0},
    {0x4024C0, true, 32.0},
    {0x402360, true, 0.0},
    {0x402750, false, 0.5},
    {0x401858, true, 0.5},
    {0x4023A0, true, 0.25},
    {0x401860, true, 0.125},
    {0x40171C, false, 8.0},
    {0x4023C8, false, 16.0},
    {0x402714, false, 255.0},
    {0x402718, false, 64.0},
    {0x402528, false, 12.0},
    {0x401748, false, 8.0},
    {0x401414, false, 128.0},
    {0x402790, true, 0.5},
    {0x4016B0, true, 800.0},
    {0x401758, true, 600.0},
    {0x402FB4, false, 16.0},
    {0x402FB0, false, 32.0},
    {0x402FA8, true, 10.0},
    {0x4024C8, true, -50.0},
    {0x4024B8, false, 3.0},
    {0x4024AC, false, 7.0},
    {0x4024A8, false, 9.0},
    {0x401768, false, 25.0},
    {lit::ShadowLevelDivisor, true, 255.0},
    {lit::FadeRemainingDivisor, true, 20.0},
    {0x401730, true, 0.25},
    {0x40440C, false, 400.0},
    {0x401850, false, 10.0},
    {0x402370, false, 200.0},
    {0x4051EC, false, 20.0},
    {0x403348, false, 780.0},
    {0x4038E0, false, 0.25},
    {0x401410, false, 360.0},
    {0x401418, true, 180.0},
    {0x40268C, false, 100.0},
    {0x403860, true, 1.0},
    {0x4024F0, true, 4.0},
    {lit::ColourScale, false, 255.0},
    {lit::ColourBias, true, 2147483648.0},
    {lit::ShakeStrong, false, 0.0},
    {lit::ShakeWeak, false, 0.0},
    {lit::RumbleLevelSteps, true, 4.0},
    {lit::PivotDivisor, true, 2.0},
    {0x4026A0, true, 0.0},
    {lit::WindowFrameWidth, false, 800},
    {lit::WindowFrameHeight, false, 600},
    {lit::WindowDesignWidth, false, 808},
    {lit::WindowDesignHeight, false, 627},
    {0x4013F8u, true, 1.5},
    {0x40174Cu, false, 10.0},
    {0x401754u, false, 10.0},
    {0x401718u, false, 64.0},
    {0x40184Cu, false, 0.25},
    {0x401848u, false, 32.0},
    {0x401854u, false, 3.0},
    {0x401868u, false, 20.0},
    {0x401870u, true, 10.0},
    {0x401878u, true, 486.0},
    {0x401880u, true, 736.0},
    {0x401840u, true, 100.0},
    {0x40188Cu, false, 359.0},
    {0x401888u, false, 32.0},
    {0x4018A0u, false, 360.0},
    {0x401898u, true, 4.0},
    {0x401838u, false, 0.5},
    {0x401830u, true, 0.25},
    {0x401828u, true, 0.5},
    {0x401820u, true, 0.125},
    {lit::KeyCharRange, false, 256.0},
    {lit::SetupOpeningDivisor, true, 800.0},
    {lit::SetupOpeningOne, false, 1.0},
    {lit::SetupCornerWidthAdd, true, 30.0},
    {lit::SetupCornerHeightAdd, true, 50.0},
    {lit::BannerRowShrink, false, 3.0},
    {0x4017D0u, true, 32770.0},
    {0x4017F0u, true, 32755.0},
    {0x402378, false, 6.0},
    {0x403838, false, -640.0},
    {0x402380, true, 7.3},
    {0x403920, false, 100.0},
    {0x402668, true, 100.0},
    {0x404488, true, 20.0},
    {0x403980u, true, 100.0},
    {0x402540u, true, 590.0},
    {0x404BFCu, false, 0.0},
    {0x402688, false, 8.0},
    {0x402684, false, 0.5},
    {0x4026B8, true, 7.5},
    {0x4026B0, true, 5.5},
    {0x4026A8, false, 100.0},
    {0x402524, false, 10.0},
    {0x402520, false, 26.0},
    {0x402660, true, 0.5},
    {0x402388, false, 300.0},
    {0x401390u, true, 4.0},    // Pi = 4 atan(1)
    {0x401398u, true, 1.0},
    {0x4013C0u, false, 10.0},
    {0x4013C8u, true, 3.0},
    {0x4013D0u, true, 5.0},
    {lit::KeyCharRange, false, 256.0},
    {0x4023C8u, false, 1.0},   // caption range: Int(Rnd * 1) = 0
    // The front end's constants.
    {0x4024B4, false, 4.0},   {0x4016D0, false, 1.0},   {0x407AC0, true, 0.05},  {0x404590, true, 0.5},
    {0x402388, false, 20.0},  {0x403940, false, 10.0},  {0x4016C8, true, 600.0}, {0x402648, true, 2.0},
    {0x406218, true, 1.5},    {0x406220, false, 0.1},   {0x401868, false, 5.0},  {0x4024B8, false, 2.0},
    {0x401768, false, 30.0},  {0x406214, false, 40.0}, {0x40620C, false, 50.0},
    {0x406210, false, 60.0},  {0x406204, false, 70.0},  {0x406208, false, 80.0}, {0x402374, false, 90.0},
    {0x406200, false, 91.0},  {0x404494, false, 101.0}, {0x4061F8, false, 110.0}, {0x4061FC, false, 120.0},
    {0x4037B0, false, 111.0},
    // One value where the kits of two subsystems chose different ones.
    {0x401400u, false, 0.0},   // the floor of every overlay alpha, the menu slide's floor, the first caption's case
    {0x403848u, true, 0.05},   // the crossfade's fall per frame
    {0x4026A0u, true, 1.5},    // sound block align = CInt(3 / 1.5 * 2) = 4: 16-bit stereo
    // The script operands: the comparison operators, then the codes from the threshold up that name the entity's and the game's values.
    {0x4017F8u, false, -2.0}, {0x4017FCu, false, -1.0}, {0x4017E4u, false, 32748.0}, {0x4017E0u, false, 32786.0},
    {0x4017DCu, false, 32770.0}, {0x4017D8u, false, 32783.0}, {0x4017C8u, false, 32785.0},
    {0x4017C4u, false, 32768.0}, {0x4017C0u, false, 32784.0}, {0x4017BCu, false, 32769.0},
    {0x4017B8u, false, 32767.0}, {0x4017B4u, false, 32766.0}, {0x4017B0u, false, 32763.0},
    {0x4017ACu, false, 32762.0}, {0x4017A8u, false, 32765.0}, {0x4017A4u, false, 32764.0},
    {0x4017A0u, false, 32761.0}, {0x40179Cu, false, 32760.0}, {0x401798u, false, 32757.0},
    {0x401794u, false, 32756.0}, {0x401790u, false, 32755.0},
    {0x4017D0u, true, 32770.0},
    {0x401760u, true, 800.0},   // the right edge of the field for enemy projectiles
    // The loading screen's bars, band and emblem.
    {lit::LoadBandY, false, 300}, {lit::LoadBandDrop, false, 20}, {lit::SetBarOuterRight, false, 500},
    {lit::LoadBarsX, false, 100}, {lit::LoadBarsY, false, 300}, {lit::SetBarRight, false, 400},
    {lit::EntryBarRight, false, 50}, {lit::KeyPulseBase, false, 128}, {lit::KeyPulseSwing, false, 100},
    {lit::LoadBarStart, false, 290}, {lit::LoadBarLength, false, 220}, {lit::LoadEmblemX, true, 10.5},
    {lit::LoadEmblemY, true, 20.4}, {lit::SetBarTopBias, true, 1},
    // The pause menu: its box over the still frame, the widest message line, no tears in the picture.
    {0x404420, true, 288.0}, {0x404418, true, 77.0}, {0x404410, false, 288.0}, {0x404408, false, 77.0},
    {0x404404, false, 300.0}, {0x404400, false, 300.0}, {0x4043FC, false, 0.0}, {0x403ED0, false, 0.5},
};
const int kNumCount = (int)(sizeof kNums / sizeof kNums[0]);

}  // namespace wgk
