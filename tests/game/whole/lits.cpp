// The image literals of the whole-game tests: one value per address, as the
// one game image holds it for every procedure of every road that reads it.
// Where the game's own uses pin a value, the table follows them: the options
// file's layout numbers 1 to 10 (the current version text "10"), the caption
// draw's case values 0 to 9 over a range of 10, the one-letter key names of
// the key-configuration page (which are also the language codes and the save
// slot's description letters), the block alignment 16 / 8 x 2 of a 16-bit
// stereo sound, the quarter-circle bands of 90, 180 and 270 degrees, and the
// menu's grey item text two pixels off its black copy.
#include "whole_kit.h"
#include "game/common/gamedata.h"
#include "game/datafiles/datafiles_internal.h"
#include "game/saves/saves_internal.h"

namespace wgk {

const lit_text kTexts[] = {
    // Run-time and form basics.
    {lit::EmptyString, ""}, {lit::MissingField, " "}, {lit::Backslash, "\\"},
    {0x40D8DC, "Size"}, {lit::ContainerHwndName, "hWnd"}, {lit::ShadowClassPrefix, "Shadow"},
    {lit::ErrorButtonShortCaption, "Details >>"}, {lit::ErrorButtonTallCaption, "<< Details"},
    // The language codes, which are also key names: D, E (the default) and R (the charset language).
    {lit::OtherLanguage, "D"}, {lit::DefaultLanguage, "E"}, {lit::CharsetLanguage, "R"},
    // Other key names the roads read for other ends: C (the drive the media search starts after),
    // N, P and S (status pictures, the save slot's description), the digits 0 and 1 (portrait modes).
    {0x411B00, "C"}, {0x411328u, "N"}, {0x412C2C, "P"}, {0x4128A4, "S"}, {lit::PortraitHidden, "0"},
    {lit::PortraitNoiseOnly, "1"},
    // Data files and sprite loading.
    {0x410AEC, "abre "}, {0x410B0C, " ."}, {0x410B20, "sistema: "}, {0x410AD4, "feita"}, {0x410CAC, "ok"},
    {0x410634, "#I"}, {0x410A30, "m.bmp"}, {0x410A40, "PNG"}, {0x410BC0, "textura impossivel"},
    {0x410BF4, "Falta a mascara"}, {0x4109EC, "recarga"}, {0x410A4C, "recarga feita"}, {0x410A24, "#R"},
    {0x40FB9C, "Data\\"}, {0x4109A8, "\\"},
    {0x4109E0, ".ol"},  // three characters: the next literal follows at once
    {lit::StageDamagedPrompt, "damaged"}, {lit::StageMusicMissingPrompt, "no music"},
    {lit::StageDataReadLogLine, "data read"}, {lit::MessageTextExtension, ".txt"}, {lit::MessageTextLogLine, "texts"},
    {lit::MessageSectionOpen, "["}, {lit::MessageSectionClose, "]"}, {lit::MessageTextMissing, "no texts"},
    // Pack extraction.
    {lit::FieldSeparator, "|"}, {lit::IncludeMarker, ";"}, {0x40E8D0, "#"}, {0x40FB54, "kpx\\"}, {0x40FB68, "~\\"},
    {0x40FB78, "extract "}, {0x40FB90, " r "}, {0x40FCF8, "ue"}, {0x40FD04, "Ue"}, {0x40FD10, "ae"},
    {0x40FD1C, "Ae"}, {0x40FD28, "oe"}, {0x40FD34, "Oe"}, {0x40FD40, "ss"}, {0x40FEFC, "remove"},
    {0x40FF40, "*.*"}, {lit::VersionSeparator, "."}, {0x40FF54, ".."}, {0x40FF60, "busy "},
    {0x40FF94, "attempts "},
    // The media layer: its start-up and the sounds.
    {0x410DE4, "twice.wav"}, {lit::LowerPriorityLog, "lower"}, {0x411CB0, "depth message"}, {0x411AC8, "ptr"},
    {0x411AD4, "ident.txt"}, {0x411BB0, "media "}, {0x411BC8, "Pictures\\"},
    {0x411BE8, "Sound\\"}, {0x411C04, "Video\\"},
    // The media layer's log lines and messages.
    {0x4116FC, "windowed "}, {0x411880, "Erro: "}, {0x4118D4, "primary in system"}, {0x411910, "primary in video"}, {0x4119B4, "back in video"},
    {0x411A38, "no 3D"}, {0x411948, "no back"}, {0x411964, "back in system"},
    // The DirectX error window's texts.
    {0x41C284, "DD OK"}, {0x41C320, "ERR FIVE"}, {0x41C34C, "access denied"}, {0x41C618, "no error"},
    {0x421444, "SURFACE LOST"}, {0x4214C8, "the surface was lost"},
    {0x42A2D0, "DX error"}, {0x42A2EC, "unknown"}, {0x42A304, "UNKNOWN ERROR"}, {0x42A418, "DIRECTX ERROR"},
    {0x411A04, "device "}, {0x411A54, "devices: "}, {0x411A98, "dd"}, {0x411AA4, "no 3D full"}, {0x411C20, "window"},
    {0x411C40, "window done"}, {0x411C5C, "sound"}, {0x411C7C, "music"}, {0x411C90, "depth "},
    {0x411DC8, "rop yes"}, {0x411E10, "keyboard"}, {0x411E34, "joy0 "}, {0x411E44, "joy1 "}, {0x411E54, "flag0"},
    {0x411E64, "flag1"}, {lit::JoyButtonSuffix, ")"}, {0x411AF0, "MEDIA"}, {0x411B18, ":\\"}, {0x411B24, "missing cs"},
    {0x411B58, "missing ot"}, {0x411B80, "missing zz"}, {lit::KeyboardGuid, "GUID_SysKeyboard"},
    {0x410900, "som "}, {0x410748, "sem som "}, {0x4103D0, "espaco "}, {0x410958, "espaco ruim"},
    {0x41098C, "solta"}, {0x4109B8, "soltos"},
    // The general sound effects of every stage, one file each (two rows share "twice.wav"), in the
    // sounds' pack with the menu's.
    {0x410CBC, "s00.wav"}, {0x410CD8, "s01.wav"}, {0x410CF4, "s02.wav"}, {0x410D0C, "s03.wav"},
    {0x410D34, "s04.wav"}, {0x410D5C, "s05.wav"}, {0x410D80, "s06.wav"}, {0x410DA8, "s07.wav"},
    {0x410DD0, "s08.wav"}, {0x410E00, "s09.wav"}, {0x410E18, "s10.wav"}, {0x410E34, "s11.wav"},
    {0x410E5C, "s12.wav"}, {0x410E70, "s13.wav"}, {0x410E88, "s14.wav"}, {0x410EA4, "s15.wav"},
    {0x410EC8, "s16.wav"}, {0x410EE4, "s17.wav"}, {0x410EFC, "s18.wav"}, {0x410F14, "s19.wav"},
    {0x410F38, "s20.wav"}, {0x410F58, "s21.wav"}, {0x410F7C, "s22.wav"}, {0x410FA0, "s23.wav"},
    {0x410FC8, "s24.wav"}, {0x410FE4, "s25.wav"}, {0x411000, "s26.wav"}, {0x411018, "s27.wav"},
    {0x411034, "s28.wav"}, {0x411068, "s29.wav"}, {0x411080, "s30.wav"}, {0x411098, "s31.wav"},
    {0x4110BC, "s32.wav"}, {0x4110D4, "s33.wav"}, {0x4110F4, "s34.wav"}, {0x411114, "s35.wav"},
    {0x411138, "s36.wav"}, {0x411158, "s37.wav"}, {0x411170, "s38.wav"}, {0x41118C, "s39.wav"},
    // The sounds' pack and the sequences' sound files.
    {lit::SoundPack, "Sound.kpa"}, {lit::SequenceSoundPrefix, "end"}, {lit::SequenceSoundSuffix, ".wav"},
    // Settings, high scores, save slots.
    {lit::HighscoreFileName, "Highscore.dat"}, {lit::ConfigFileName, "config.cfg"}, {lit::ConfigVersion, "10"},
    {lit::ConfigVersionRead, "  "},  // as long as the version text: the reader's Get takes its length
    {lit::SetupTitle, "Setup v"}, {lit::IntroVideoFile, "intro.avi"},
    {0x42A5D4u, "ALPHA"}, {0x42A5ECu, "BRAVO"}, {0x42A5FCu, "CHARLIE"}, {0x42A610u, "DELTA"}, {0x42A620u, "ECHO"},
    {0x42A630u, "FOXTROT"}, {0x42A644u, "GIG"}, {0x42A650u, "HOTEL"}, {0x42A660u, "INDIA"}, {0x42A674u, "JULIETT"},
    // The save screen: the slots, its texts, music, banner and sound, its scratch file in the slot folder.
    {lit::SaveSlotFileExtension, ".qsv"}, {lit::SaveSlotScratchName, "tmp.bin"}, {lit::FreeSlotText, "---"},
    {0x412974, "Ne"}, {0x412994, "Nao gravar"}, {0x412A24, "Zag"}, {0x412A4C, "Vyb"}, {0x412A74, "I1: "},
    {0x412A8C, "I2: "}, {0x412AA4, " campanha"}, {0x412ABC, "Escolha"}, {0x412AD8, "P1: "},
    {0x412B2C, "P2: "}, {0x412AF4, " ("}, {0x412B14, "o lugar)"}, {0x412C34, "Sohr"}, {0x412C4C, "Salvo"},
    {0x4129D4, "save.ogg"},
    {0x4129F8, "sem musica"}, {0x412BE8, "musica de novo"}, {0x412BDC, ". "}, {0x412C78, "gravado.wav"},
    // The pack of a stage's message voices, after its name.
    {0x4156A8, "Voice.kpa"},
    // Screens.
    {0x412020, "["}, {0x412034, "] "}, {0x412044, "Mono"}, {lit::MenuFontFace, "Serif"}, {0x412E74, "_"},
    // Ships: the message fields and portraits, the chain's texts.
    {lit::MessageFieldDelimiter, "|"}, {lit::ChainTextBefore, "Chain "},
    {lit::ChainTextBetween, " bon "},  // five characters: the restart save's file name follows
    // The stage: its music lines, the object labels, the debug line.
    {0x412860u, " <- data"},
    {0x412884u, " first failed"},  // thirteen characters: the key name S follows
    {lit::MusicRestartLog, " start again failed"}, {0x40FD80u, " "}, {0x411FA8u, "C"}, {0x411FB8u, " P"},
    {0x411FCCu, " S1:"}, {0x411FE0u, " S0:"}, {0x411FF4u, " D"}, {0x41200Cu, " R"},
    // Start-up: the folders, the instance question, the captions, the command line, the game log.
    {0x40E9C8u, "Saves"}, {0x4135A8u, "Q1"}, {0x413648u, "|"}, {0x413654u, "Q2"}, {0x41368Cu, "Q3"},
    {0x4136B4u, "inst"}, {0x4136C4u, "Cap0"}, {0x4136F4u, "Cap1"}, {0x413734u, "Cap2"}, {0x4137A8u, "Cap3"},
    {0x4137D4u, "Cap4"}, {0x413808u, "Cap5"}, {0x413910u, "Cap6"}, {0x413940u, "Cap7"}, {0x413970u, "Cap8"},
    {0x413998u, "Cap9"}, {lit::NoPictureMarker, "-"}, {0x41345Cu, "-dire"}, {0x41346Cu, "-layer"},
    {0x413480u, "-logit"}, {0x413194u, "-offset"}, {0x4126D8u, "-tick"}, {0x413520u, "-dpath"},
    {0x413448u, "DATA\\"}, {0x413494u, "old.log"}, {0x4134ACu, "Delete old log?"}, {0x4134E4u, "= header ="},
    {0x413500u, "Date: "}, {0x413534u, "Two players?"},
    {0x413554u, "Ship?"}, {0x413578u, ".kpa"}, {0x413588u, "== end =="}, {lit::LogFileName, "log.txt"},
    // The front end's picture set: the whole menu pack.
    {0x41163C, "Zevovuro.kpa"}, {0x41165C, "over.png"}, {0x411674, "dim.png"}, {0x411614, "dimc.png"},
    {0x41168C, "spin.png"}, {0x4116A8, "full.png"}, {0x4116C8, "back.png"}, {0x4116E0, "rot.png"},
    {0x411714, "layer.png"}, {0x411730, "beam.png"}, {0x41174C, "puff"}, {0x41175C, "glow.png"},
    {0x411774, "expl"}, {0x411784, "menu.bmp"}, {0x41179C, "flash.png"}, {0x4117B4, "mask.bmp"},
    // The menu's own sounds and pictures.
    {0x413B68, "move.wav"}, {0x413B80, "a.wav"}, {0x41104C, "c.wav"}, {0x413BA0, "Menu.kpa"}, {0x413BB8, "bgf"},
    {0x413BCC, "bgg"}, {0x413BEC, "ship"}, {0x413C08, "_0"}, {0x413C14, "b.png"}, {0x413C38, "c.png"},
    {0x413C60, "d0.png"}, {0x413C84, "e0.png"}, {0x413CA8, "e1.png"}, {0x413CCC, "panel.png"}, {0x413CEC, "a.png"},
    // The logo screens, the opening video, the menu music.
    {0x41425C, "Logo.kpa"}, {0x414274, "logo1.png"}, {0x4142A4, "logo2.png"}, {0x4142C8, "logo3.png"},
    {0x413F20, "logo.wav"}, {0x4142F4, "intro"}, {0x4132B8, ".avi"}, {0x414304, "Menu.ogg"},
    // The front end's pages in the default language: the main page, the slot list, the way back.
    {0x414414, "MENU"}, {0x414424, "NEW"}, {0x414430, "LOAD"}, {0x414440, "OPTIONS"},
    {0x41465C, "SW"}, {0x41466C, "VOL"}, {0x41467C, "KEYS"},
    // The same pages' texts in the other language (d0, d1, ...) and in the charset language (r0, ...).
    {0x4117F4u, "d0"}, {0x4141F0u, "/"}, {0x4141FCu, "d2"}, {0x414208u, "d3"}, {0x4143A8u, "d4"},
    {0x4143B8u, "d5"}, {0x4143C4u, "d6"}, {0x4143D4u, "d7"}, {0x4143ECu, "d8"}, {0x414404u, "d9"},
    {0x4145ECu, "d10"}, {0x414604u, "d11"}, {0x414620u, "d12"}, {0x41463Cu, "d13"}, {0x41469Cu, "d14"},
    {0x4146C8u, "d15"}, {0x414704u, "d16"}, {0x414754u, "d17"}, {0x4147A8u, "d18"}, {0x414880u, "d19"},
    {0x414CBCu, "d20"}, {0x414CE8u, "d21"}, {0x414D24u, "d22"}, {0x414D44u, "d23"}, {0x414D9Cu, "d24"},
    {0x414DD8u, "d25"}, {0x414DFCu, "d26"}, {0x414E3Cu, "d27"}, {0x414E50u, "d28"}, {0x414E64u, "d29"},
    {0x414E78u, "d30"}, {0x414E90u, "d31"}, {0x414EA8u, "d32"}, {0x414ED8u, "d33"}, {0x414F18u, "d34"},
    {0x414F38u, "d35"}, {0x414FC8u, "d36"},
    {0x411844u, "r0"}, {0x41422Cu, "r1"}, {0x41423Cu, "r2"},
    {0x4145B8u, "r6"}, {0x4145C8u, "r7"}, {0x4145D8u, "r8"}, {0x414A44u, "r9"},
    {0x414A68u, "r10"}, {0x414A9Cu, "r11"}, {0x414ADCu, "r12"}, {0x414B38u, "r13"}, {0x415244u, "r14"},
    {0x415264u, "r15"}, {0x415280u, "r16"}, {0x4152B0u, "r17"}, {0x4152E0u, "r18"}, {0x4152FCu, "r19"},
    {0x41531Cu, "r20"}, {0x415330u, "r21"}, {0x415344u, "r22"}, {0x41535Cu, "r23"}, {0x415370u, "r24"},
    {0x415384u, "r25"}, {0x41539Cu, "r26"}, {0x4153E8u, "r27"}, {0x415410u, "r28"}, {0x415438u, "r29"},
    {0x4154C4u, "r30"},
    // The switches', volumes' and key pages' rows in the default language (k0, k1, ...), the names of the
    // keys the key page shows (its bindings: the arrows, A, I to L, Q and W); the switches' other words.
    {0x4147FC, "s0"}, {0x4149AC, "s1"},
    // The ambient layer's sprites: the falling ones (three numbered files) and the slanting one, each kind
    // from its own pack.
    {0x412758, "Snow.kpa"}, {0x4127BC, "snow"}, {0x4127D0, "Rain.kpa"}, {0x412800, "rain.png"},
    // The key prompt scene's text after the key's name.
    {0x412834, "p2"},
    // The closing screen's two dot patterns, five lines each, a "." a dot.
    {0x412CD4, ". . . ."}, {0x412D04, " . . . "}, {0x412D34, ". . . ."}, {0x412D64, " . . . "}, {0x412D94, ". . . ."},
    {0x412DC4, ". ."}, {0x412DD8, " . "}, {0x412DFC, ". ."}, {0x412E10, " . "}, {0x412E24, ". ."},
    {0x412E34, "FIM"},
    {0x41489C, "k0"}, {0x4148BC, "k1"}, {0x4148E8, "k2"}, {0x41491C, "k3"}, {0x414964, "k4"}, {0x414A10, "k5"}, {0x414B94, "k6"}, {0x414BDC, "k7"}, {0x414C08, "k8"}, {0x414C2C, "k9"}, {0x414C40, "k10"}, {0x414D80, "k11"}, {0x414EC4, "k12"}, {0x415000, "k13"}, {0x41501C, "k14"}, {0x415044, "k15"}, {0x415064, "k16"}, {0x415094, "k16b"}, {0x4150C4, "k17"}, {0x4150DC, "k18"}, {0x4150FC, "k19"}, {0x415110, "k20"}, {0x415120, "k21"}, {0x415134, "k22"}, {0x415148, "k23"}, {0x41515C, "k24"}, {0x415194, "k25"}, {0x4151B4, "k26"}, {0x415224, "k27"},
    {0x4266E8, "W"}, {0x42724C, "A"}, {0x427820, "Q"}, {0x427DD0, "K"}, {0x4281A8, "L"}, {0x42856C, "I"}, {0x428768, "J"}, {0x42A538, "Up"}, {0x429AC4, "Dn"}, {0x428378, "Lt"}, {0x42723C, "Rt"}, {0x414454, "SCORE"},
    // The second and third key rows' keys: the keypad's 8, 4, 5, 6 and 2, Insert, Delete, Home, End, Page Up and Down.
    {0x41F268u, "N8"}, {0x41F9F8u, "PD"}, {0x41FBE0u, "PU"}, {0x41FDB0u, "Ins"}, {0x41FDC4u, "Del"}, {0x420B2Cu, "Hm"},
    {0x422BB8u, "End"}, {0x4244F4u, "N6"}, {0x4248BCu, "N5"}, {0x424C94u, "N4"}, {0x425608u, "N2"},
    {0x412688, "QUIT"}, {0x4144A8, "Espacos"}, {0x414464, "Continuar"}, {0x41447C, "Continue"},
    {0x414348, "Menu"}, {0x414358, "Jogo"}, {0x414368, "Continuar"}, {0x414380, "Opcoes"}, {0x4144D8, "Volta"},
    {0x4144E8, "Sair"}, {0x4144FC, "Atras"}, {0x41450C, "Um"}, {0x414524, "Dois"}, {0x415594, "Nave"},
    {0x415610, "]"},
    {0x414578, "ONE"}, {0x414590, "TWO"}, {0x4145A8, "BACK"}, {0x4155A8, "PYRO"}, {0x4155C0, "FORCE"},
    {0x4155D8, "SHIP"}, {0x415618, "NAME"},
    // The front end's trace and its music lines.
    {0x413F38, "light"}, {0x413F5C, "blend on"}, {0x413F80, "clear"}, {0x413FA0, "poly1"}, {0x413FBC, "flash"},
    {0x413FD4, "blend off"}, {0x413FF4, "ripple"}, {0x414008, "presented"}, {0x414040u, "clear"}, {0x414064u, "blend off"}, {0x414084u, "picture"}, {0x4140A8u, "shrink"},
    {0x4140BCu, "darken"}, {0x4140D4u, "overlay"}, {0x41431C, "menu music failed"},
    {0x415664, "music again failed"},
    // The campaign script: its pack and file, the line keywords, the stage line's delimiter.
    {0x413210u, "Camp.kpa"}, {0x413228u, "camp.txt"}, {0x413240u, "Rest"}, {0x413250u, "FILM"},
    {0x413278u, "Zone"}, {0x413288u, "|"}, {0x413290u, "Curtain"},
    // The campaign end: the closing videos' first parts (from stage 2, below it), the extra stage's path;
    // every video call's last argument.
    {0x4132A4u, "won"}, {0x4132C8u, "end"}, {0x4132FCu, "Extra"}, {0x413260u, ""},
    // The intro: its picture's pack and file, its music and the log line of its start.
    {0x414108u, "Intro.kpa"}, {0x414138u, "intro.bmp"}, {0x414154u, "intro.ogg"}, {0x414180u, "intro music on"},
    // The stage loader: its loading screen, the stage's data file and its prompts.
    {lit::DefaultLoadingPicture, "load.bmp"}, {lit::LoadingPicturePack, "pics.kpa|"},
    {lit::StagePackMissingPrompt, "gone"}, {lit::StageDataExtension, ".dat"}, {lit::LoadingFont, "Face"},
    {lit::PercentSuffix, "%"}, {lit::LoadingTextCharset, "cyr"}, {lit::LoadingTextOther, "loading"},
    {lit::KeyPromptCharset, "cyr key"}, {lit::KeyPromptOther, "press a key"},
    {lit::StageIdentification, "STAGE-TEST-0001"},
    // The stage's restart save, in the extraction folder.
    {lit::SnapshotFileName, "kpx\\snap"}, {lit::SnapshotFileExtension, ".sav"},
    {lit::SnapshotKillFailedPrompt, "kill failed"},
    // The status display's picture set: one letter per name part (some lie only eight bytes apart), a
    // whole name where no number follows; the key names D and N above are two of its parts.
    {0x4111ECu, "status|x"}, {0x4112A4u, ".png"},
    {0x411264u, "A.png"}, {0x41142Cu, "B.png"}, {0x41144Cu, "C.png"}, {0x411490u, "D.png"}, {0x4114D0u, "E.png"},
    {0x411500u, "F.png"}, {0x411530u, "G.png"}, {0x411558u, "H.png"}, {0x411574u, "I.png"}, {0x411590u, "J.png"},
    {0x4115A8u, "K.png"}, {0x4115CCu, "L.png"}, {0x4115E4u, "M.png"}, {0x4115FCu, "N.png"}, {0x411288u, "P"},
    {0x4112B4u, "Q"}, {0x4112CCu, "R"}, {0x4112ECu, "S"}, {0x4112F8u, "T"}, {0x411330u, "V"}, {0x4113C8u, "W"},
    {0x4113ECu, "X"}, {0x41146Cu, "Z"}, {0x41147Cu, "a"}, {0x4114B4u, "b"}, {0x41162Cu, "c"}, {0x4112E0u, "d"},
    {0x411340u, "f"}, {0x411358u, "g.png"}, {0x411374u, "h.png"}, {0x4111A8u, "i.png"}, {0x411390u, "j.png"},
    {0x4113A4u, "k.png"}, {0x4111C8u, "l"}, {0x4111D8u, "m"}, {0x4113B8u, "n"}, {0x41141Cu, ".png"},
    {0x4114C0u, ".png"},
    // The pause menu: its picture's pack and file, the saved frame, the upper entry, the title's joins
    // (a stage name's underscores shown as spaces).
    {lit::PausePackRequest, "Pause.kpa"}, {lit::PausePictureFile, "pause.png"},
    {lit::PauseFrameFileName, "pause.bmp"}, {0x412650, "RESUME"}, {0x412634, "RESUME"}, {0x412664, "RESUME"},
    {0x412678, "QUIT"}, {0x411A8C, " - "}, {0x4126BC, " & "}, {0x412698, "_"}, {0x4126A8, " "},
    // The game-over screen: its music, caption, fonts and the name lines' place texts.
    {lit::GameOverMusicFile, "over.ogg"}, {lit::GameOverMusicLog, "over music"},
    {lit::GameOverCaptionFace, "Mono"}, {0x412534u, "GAME OVER"}, {0x41255Cu, " rang "}, {0x412590u, " place "},
    {0x412588u, "."},
};
const int kTextCount = (int)(sizeof kTexts / sizeof kTexts[0]);

const lit_num kNums[] = {
    // The small whole numbers the game compares with: the caption draw's case values 0 to 9 in case order
    // and its range 10; the save slots' format versions are 1 to 4 among them (the save screen writes 4).
    {0x401400, false, 0.0}, {0x4016D0, false, 1.0}, {0x401738, false, 2.0}, {0x4024B8, false, 3.0},
    {0x4024B4, false, 4.0}, {0x401750, false, 5.0}, {0x4024B0, false, 6.0}, {0x4024AC, false, 7.0},
    {0x40171C, false, 8.0}, {0x4024A8, false, 9.0}, {0x4023C8, false, 10.0},
    // The options file's layouts 1 to 10, the Doubles Val of the version text is compared with (4 atan(1)
    // is Pi; 16 / 8 x 2 bytes is a 16-bit stereo sound's block alignment).
    {0x401398u, true, 1.0}, {0x4016C8, true, 2.0}, {0x402648, true, 3.0}, {0x401390u, true, 4.0},
    {0x401898u, true, 5.0}, {0x402530, true, 6.0}, {0x4026C8, true, 7.0}, {0x4026A0, true, 8.0},
    {0x403658, true, 9.0}, {0x401870u, true, 10.0}, {0x4013C8u, true, 16.0},
    // Angles: the quarter-circle bands of the sparkles and the pods' aim, a half turn, a whole one.
    {0x402388, false, 90.0}, {0x401414, false, 180.0}, {0x403930, false, 270.0}, {0x401410, false, 360.0},
    {0x401418, true, 180.0}, {0x40188Cu, false, 359.0}, {0x4018A0u, false, 360.0},
    // The menu's item texts: the grey copy two pixels right of and below the black one (the title's below).
    {0x4037B0, false, 160.0}, {0x4061F8, false, 162.0}, {0x4061FC, false, 92.0},
    // The charge beams: the Pyrocore beam front's step (also how far its hit box reaches behind it).
    {0x40378C, false, 20.0},
    // The ship's box for enemy shots and blasts: 20 to 44 below its position, 5 to 54 right of it (the
    // save screen's rows are as high as its top).
    {0x401748, false, 20.0}, {0x40174C, false, 44.0}, {0x401754, false, 54.0},
    // The ships: the aim point on a ship for enemy guns, the exhaust's and flames' offsets, the glide's
    // velocity kept per frame, the line the ship steers to before it flies out, the beam's lightning bolt.
    {0x401714, false, 32.0}, {0x401710, false, 32.0}, {0x4026C0, false, 40.0}, {0x403788, false, 48.0},
    {0x403790, false, 2.0}, {0x403778, true, 0.9}, {0x403798, true, 300.0}, {0x4037B4, false, 40.0},
    {0x4037B8, false, 32.0},
    {0x4013C0u, false, 10.0}, {0x4013D0u, true, 5.0},
    {0x402C68, true, 255.0}, {0x402C70, true, 2016.0}, {0x402C78, true, 63488.0}, {0x402C80, true, 31.0},
    {0x401890, true, 15.0},
    // The compression's work buffer: L x 0.01 + L + 12 bytes.
    {0x407AC0, true, 0.01}, {0x401740, true, 12.0},
    {0x40277C, false, 0.25}, {0x402778, false, 0.75}, {0x402770, true, 0.5}, {0x4013F0, true, 1.5},
    // A scaling ring grows by a tenth a frame: over a life of a few dozen frames it stays about the screen's
    // size, where half again a frame covers the screen many times over.
    {0x402768, true, 1.1}, {0x4025F8, true, 3.0}, {0x4024C0, true, 32.0}, {0x402360, true, 0.0},
    {0x402750, false, 0.5}, {0x401858, true, 0.5}, {0x4023A0, true, 0.25}, {0x401860, true, 0.125},
    {0x402714, false, 255.0}, {0x402718, false, 64.0}, {0x402528, false, 12.0},
    {0x402790, true, 0.5}, {0x4016B0, true, 800.0}, {0x401758, true, 600.0},
    {0x402FB0, false, 32.0}, {0x402FA8, true, 10.0}, {0x4024C8, true, -50.0}, {0x401768, false, 30.0},
    {lit::FadeRemainingDivisor, true, 4.0}, {0x401730, true, 0.25},
    {0x40440C, false, 400.0}, {0x402370, false, 200.0}, {0x4051EC, false, 200.0}, {0x4038E0, false, 0.25},
    {0x40268C, false, 100.0}, {0x403860, true, 1.0}, {lit::ColourBias, true, 2147483648.0},
    {lit::ShakeStrong, false, 0.0}, {lit::WindowFrameWidth, false, 800}, {lit::WindowFrameHeight, false, 600},
    {lit::WindowDesignWidth, false, 808}, {lit::WindowDesignHeight, false, 627}, {0x4013F8u, true, 1.5},
    {0x401718u, false, 64.0}, {0x40184Cu, false, 0.25},
    {0x401848u, false, 32.0}, {0x401854u, false, 3.0}, {0x401868u, false, 5.0}, {0x401878u, true, 486.0},
    {0x401880u, true, 736.0}, {0x401840u, true, 100.0}, {0x401888u, false, 32.0}, {0x401838u, false, 0.5},
    {0x401830u, true, 0.25}, {0x401828u, true, 0.5}, {0x401820u, true, 0.125}, {lit::KeyCharRange, false, 256.0},
    {lit::SetupCornerWidthAdd, true, 30.0},
    {lit::SetupCornerHeightAdd, true, 50.0}, {0x4017F0u, true, 32755.0}, {0x402378, false, 100.0},
    {0x403838, false, -640.0}, {0x402380, true, 7.3}, {0x403920, false, 100.0}, {0x404488, true, 20.0},
    {0x403980u, true, 100.0}, {0x402540u, true, 590.0}, {0x404BFCu, false, 0.0}, {0x402688, false, 8.0},
    {0x402684, false, 0.5}, {0x4026B8, true, 7.5}, {0x4026B0, true, 5.5}, {0x4026A8, false, 100.0},
    {0x402524, false, 10.0}, {0x402520, false, 26.0}, {0x402660, true, 0.5},
    // The front end's constants.
    {0x404590, true, 0.5}, {0x403940, false, 10.0}, {0x406218, true, 1.5}, {0x406220, false, 0.1},
    {0x406214, false, 40.0}, {0x40620C, false, 50.0}, {0x406210, false, 60.0}, {0x406204, false, 70.0},
    {0x406208, false, 80.0}, {0x402374, false, 90.0},
    // The title's black copy two pixels left of and above its grey one, as the items' texts.
    {0x406200, false, 88.0}, {0x404494, false, 8.0},
    // The crossfade's fall per frame.
    {0x403848u, true, 0.05},
    // The swinging points' least speed and the blobs' period in ticks.
    {0x403840u, true, 400.0}, {0x403858u, true, 0.02},
    // The script operands: the comparison operators, then the codes from the threshold up that name the
    // entity's and the game's values.
    {0x4017F8u, false, -2.0}, {0x4017FCu, false, -1.0}, {0x4017E4u, false, 32748.0}, {0x4017E0u, false, 32786.0},
    {0x4017DCu, false, 32770.0}, {0x4017D8u, false, 32783.0}, {0x4017C8u, false, 32785.0},
    {0x4017C4u, false, 32768.0}, {0x4017C0u, false, 32784.0}, {0x4017BCu, false, 32769.0},
    {0x4017B8u, false, 32767.0}, {0x4017B4u, false, 32766.0}, {0x4017B0u, false, 32763.0},
    {0x4017ACu, false, 32762.0}, {0x4017A8u, false, 32765.0}, {0x4017A4u, false, 32764.0},
    {0x4017A0u, false, 32761.0}, {0x40179Cu, false, 32760.0}, {0x401798u, false, 32757.0},
    {0x401794u, false, 32756.0}, {0x401790u, false, 32755.0}, {0x4017D0u, true, 32770.0},
    {0x401760u, true, 800.0},   // the right edge of the field for enemy projectiles
    // The loading screen's bars, band and emblem.
    {lit::LoadBandY, false, 300}, {lit::LoadBandDrop, false, 20}, {lit::SetBarOuterRight, false, 500}, {lit::LoadBarsX, false, 100},
    {lit::LoadBarsY, false, 300}, {lit::SetBarRight, false, 400}, {lit::EntryBarRight, false, 50},
    {lit::KeyPulseBase, false, 128}, {lit::KeyPulseSwing, false, 100}, {lit::LoadBarStart, false, 290},
    {lit::LoadBarLength, false, 220}, {lit::LoadEmblemX, true, 10.5}, {lit::LoadEmblemY, true, 20.4},
    {lit::SetBarTopBias, true, 1},
    // The game-over screen: the noise's threshold, the scratches' x range; a ring's speed at a ship's death.
    {0x403914, false, 0.1}, {0x403EC8, true, 800.0}, {0x402614, false, 10.0},
    // The pause menu: its box over the still frame, the widest message line, no tears in the picture.
    {0x404420, true, 288.0}, {0x404418, true, 77.0}, {0x404410, false, 288.0}, {0x404408, false, 77.0},
    {0x404404, false, 300.0}, {0x404400, false, 300.0}, {0x4043FC, false, 0.0}, {0x403ED0, false, 0.5},
    // The save screen's layout: the rows (the black copy two pixels below the white), the scores, the grid.
    {0x4051FC, false, 102}, {0x40250C, false, 100}, {0x4051F8, false, 752}, {0x4051F4, false, 750},
    {0x402628, false, 50}, {0x4051F0, false, 330},
    // The timeline's catch-up reaches back a screen's width; the falling drops' length; the save point's
    // pulse (also the explosion scene's edge, the early emitters' spread, the beam glow's odd third), the
    // Double taken off its vertical radius (also the divisor of a falling shot's turn).
    {0x403820, false, 800.0}, {0x40455C, false, 20.0}, {0x403944, false, 10.0}, {0x4024E8, true, 10.0},
    // The Force's screen limits (where it is put back: -64 and 736 across, -20 and 506 down), its core's
    // far edge and the orbit sparks' x offset; the chain ship's heavy shot leaves 40 right of and 16 below
    // the ship (also the Force SUPERNOVA's centre speeds' scale).
    {0x40261C, false, -64.0}, {0x402618, false, 736.0}, {0x402610, false, 506.0}, {0x4025F0, false, 48.0},
    {0x402600, true, 32.0}, {0x402538, false, 40.0}, {0x402680, false, 16.0},
    // The free Force's front side between 400 and 700 across, its push-out toward the ship from 64 right of
    // and 32 left of it, its attach sparks 64 in front of the ship and the flash 70.
    {0x402630, false, 400.0}, {0x40262C, false, 700.0}, {0x402624, false, 64.0}, {0x402620, false, -32.0},
    {0x40260C, false, 64.0}, {0x402608, false, 70.0},
    // The Force's returning bolts turn back inside 900 across and -100; its standing beam fades by a
    // twentieth of its frames left a frame, from 0.2 up.
    {0x4024F8, false, -100.0}, {0x402500, true, 900.0}, {0x402510, true, 0.2}, {0x402518, true, 20.0},
    // The charge beams' curtain (closing from a charge of 100, opaque at 200), the motes appearing up to
    // 120, the kind-1 charging pitch from 8000, the glow's margins, its spark and time-scale divisors, the
    // chain ship's lens 64 right of the ship growing by 10; a SUPERNOVA hit takes 30 hit points.
    {0x403908, false, 100.0}, {0x40390C, false, 200.0}, {0x403910, false, 120.0}, {0x403988, false, 8000.0},
    {0x403938, true, 10.0}, {0x403948, false, 16.5}, {0x403958, true, 165.0}, {0x403950, false, 64.0},
    {0x40394C, false, 10.0}, {0x4044C8, true, 30.0},
    // A full Pyrocore beam's front after a kill: its size from the square root of the strength left.
    {0x403964, false, 2.0},
    // A mote is transparent 300 away (also the lightning storm's vertical swing); the Force's recall
    // margin across (also the fly-in sweep's offset).
    {0x403918, true, 300.0}, {0x402634, false, 30.0},
    // A chain-ship beam's pass gives back 2100 of the strength it took; a struck beam's glow fades over its
    // 100 frames of burst.
    {0x403968, false, 2100.0}, {0x403978, true, 100.0},
    // The SUPERNOVAs: the orbiting trails' angle steps falling after 0.25, 0.125 and 0.05 (the last also a
    // strong kind-1 beam's shield per frame), their opacity over the fifteen points of a row, their swing
    // of 200 across (also the Force kinds' reach down; 400 across, the background band's bottom too), the
    // rippling strips' random shift.
    {0x4044C0, true, 0.04}, {0x4044B8, true, 0.03}, {0x4044B0, true, 0.02}, {0x4044A8, true, 0.015},
    {0x403928, true, 0.01}, {0x404498, true, 15.0}, {0x4044A0, true, 200.0}, {0x403850, true, 400.0},
    {0x404490, false, 20.0},
    // The closing screen's dots keep 0.9 of their speed a frame; they start anywhere up to 400 off the
    // screen.
    // The water: a bubble at a chance of 0.05 a frame, the specks across the field's width from 20 below the
    // band's top. The ambient sprites go back up 1024 (four rows of the start grid) once they reach 600; the
    // slanting ones wrap across 1280 from -256 to 1024. The F11 marker
    // reaches 60 right of the ship.
    {0x4044E0, false, 60.0}, {0x4044F8, true, 800.0}, {0x404500, true, 20.0}, {0x404508, false, 0.05}, {0x404570, false, 600.0},
    {0x404574, false, 1024.0}, {0x404578, false, 1280.0}, {0x40457C, false, -256.0},
    // The scenes: the lightning's flash chance per frame, the explosion's edge particles' y range and its
    // sound's chance, the jet 20 behind the ship in the fly-in, the ripple's period; the thunder's
    // frequency range and the flash glow's divisor.
    {0x4045B8, false, 0.05}, {0x4045C0, true, 800.0}, {0x4045C8, false, 600.0}, {0x4045CC, false, 0.1}, {0x4045D0, false, -20.0},
    {0x4045D8, true, 30.0}, {0x4045B0, true, 10000.0}, {0x4045A8, true, 20.0},
    {0x405660, true, 0.9}, {0x405668, false, 150.0}, {0x405680, true, 1600.0}, {0x405670, true, 1200.0},
    {0x405678, true, 400.0},
};
const int kNumCount = (int)(sizeof kNums / sizeof kNums[0]);

}  // namespace wgk
