// The shared game data: every module global of the game image (guest
// addresses, namespace gd), every Form1 field (offsets from Me, namespace me)
// and the record layouts the game procedures share (one struct of offsets
// per record, with its size). One canonical name each; the type follows
// in the comment where it is known.
//
// Fixed arrays: the named cell is the array's data-pointer word; its inline
// SAFEARRAY descriptor starts 12 bytes below (gk_fixed_sa). Dynamic arrays:
// the named cell holds the descriptor's address (gk_dyn).
//
// Names settled where the game's subsystems called one cell by different
// names (the name of the code that fills or defines the cell holds; the
// other names are listed so that a search for them lands here):
//   0x58805C  DirectDrawObject (also: DirectDraw7)
//   0x58815C  DataColorARed (also: DataColorABlue)
//   0x588174  KeyConfig (also: MainKeys)
//   Me+0x34   MediaFolder (also: InfoText)
//   Me+0x38   RopBlitFx (also: BltFxDesc)
//   Me+0x40   TextRenderValue (also: BltFxRop)
//   Me+0x9C   TextModeFlag (also: RopBltSupported)
//   Me+0xB0   SndFireBase (also: SoundSlotVars)
//   Me+0x11C  SndScrape (also: ScriptAngle)
//   Me+0x120  SndFireD (also: ScriptValue)
//   Me+0x134  SndBeamB (also: ForReentry)
//   Me+0x18C  SndShipWreck (also: SndShipArrival)
//   Me+0x1B0  SndObjectSeries (also: SequenceSounds, SndContinuingSlots)
//   Me+0x1DC  BackgroundLayerLast (also: SavedValue1DC)
//   Me+0x4F8  TextureFilterLinear (also: LinearFilterOn, RenderStateDirty)
//   Me+0x4FA  CurTextureFilter (also: CurBlendMode, CurLinearFilter)
//   Me+0x510  ShipDriftOption (also: GlideOption, MenuLevel)
//   Me+0x524  SessionVariant (also: ExtraLifeThreshold, ExtraLifeTracker, ScoreRecord524)
//   Me+0x548  ShotZoomX (also: ShotRectLeft)
//   Me+0x54C  ShotZoomY (also: ShotRectTop)
//   Me+0x550  ShotInterval (also: ShotRectRight)
//   Me+0x554  ShotTimer (also: ShotRectBottom)
//   Me+0x6A4  PictureSurface (also: PictureSurfaceVars)
//   Me+0x72C  QuadSpinParticle (also: QuadParticle, StatsQuads)
//   Me+0x734  QuadLensMask (also: QuadGrabMask)
//   Me+0x738  QuadLens (also: QuadGrab)
//   Me+0x74C  QuadPuffSprites (also: CloudQuads, GlowQuads, QuadStar)
//   Me+0x75C  QuadChargeRing (also: QuadRotParticle)
//   Me+0x7C8  StageScrollX (also: StageScrollY)
//   Me+0x7D4  QuadMenuPicture (also: MenuHeaderSprite)
//   Me+0x7DC  QuadChargeBar (also: QuadGlowParticle)
//   Me+0xB04  TrailPoints (also: ChainDeviceState)
//   Me+0x110C MusicPending (also: MessagePending)
//   Me+0x1110 MessageCurrent (also: MessageIndex)
//   Me+0x1120 MessagePartTimer (also: MessagePending)
//   Me+0x112C MessageVoiceSlot (also: SoundSlotCount, VoiceSlot)
//   Me+0x1130 MessageShownTable (also: MessageHistory)
//   Me+0x1134 MessageHistoryHighest (also: MessageShownHighest)
//   Me+0x1158 CampaignProgress (also: CampaignMode)
//   Me+0x11E4 RedMultiplier (also: RedShift)
//   Me+0x11E8 RedDivisor (also: RedBits)
//   Me+0x11EC GreenMultiplier (also: GreenShift)
//   Me+0x11F0 GreenDivisor (also: GreenBits)
//   Me+0x11F4 BlueMultiplier (also: BlueShift)
//   Me+0x11F8 BlueDivisor (also: BlueBits)
//   Me+0x1260 GreyLevelColours (also: ColorTable)
//   ForceDevice+0x0 Kind (also: FireCooldown)
//   ObjectPartRecord+0x4 OffsetY (also: LastPart)
//   ObjectRecord+0x0 Parts (also: OffsetX)
//   ObjectRecord+0x4 LastPart (also: OffsetY)
//   PathKeyframe+0x1C Angle (also: Extent)
//   PlayerRecord+0x2C ExtraWeapon (also: ExtraGun)
//   PlayerRecord+0x30 ExtraWeaponDelay (also: ExtraGunCooldown)
//   PlayerRecord+0x6C RunId (also: HighscoreEntryId)
//   PlayerWeaponRecord+0x64 HitBoxLeft (also: ShipBox)
//   PlayerWeaponRecord+0x78 GunPointX (also: MuzzleX)
//   PlayerWeaponRecord+0x7C GunPointA (also: MuzzleY1)
//   PlayerWeaponRecord+0x90 GunPointB (also: MuzzleY2)
//   PlayerWeaponRecord+0xA4 SpriteRows (also: AnimFrameCount)
//   PoolAPartRecord+0x30 PoolATypes (also: ProjectileType)
//   PyrocoreParticleRecord+0x8 PosX (also: X, Y)
//   PyrocoreParticleRecord+0xC PosY (also: Y)
//   PyrocoreParticleRecord+0x18 Swing (also: OffsetA)
//   PyrocoreParticleRecord+0x1C OffsetB (also: SwingSpeed)
//   SlotPoolSettingRecord+0x0 Events (also: Entries)
//   SlotPoolSettingRecord+0x4 LastEntry (also: LastEvent)
//   SlotPoolSettingRecord+0x8 Speed (also: ScrollSpeed)
//   SlotPoolSettingRecord+0xC NextEntry (also: NextEvent)
//   SlotPoolSettingRecord+0x10 ScrollFraction (also: SpawnOffsetX)
//   SpriteDefRecord+0x0 Surface (also: OffsetX)
//   SpriteDefRecord+0x4 Width (also: OffsetY, TexWidth)
//   SpriteDefRecord+0x6 Height (also: TexHeight)
//   SpriteDefRecord+0x8 IsTexture (also: LoadFlag)
//   SpriteDefRecord+0xA TextureKeyed (also: LoadOption)
//   SpriteDefRecord+0xC SrcBottom (also: SrcLeft, SrcRect)
//   SpriteDefRecord+0xA0 RowLeft (also: OutlineRowStart)
//   SpriteDefRecord+0xA4 RowRight (also: OutlineRowEnd)
//   SpriteDefRecord+0xA8 TopRow (also: OutlineTop)
//   SpriteDefRecord+0xAC BottomRow (also: OutlineBottom)
//   SpriteDefRecord+0xB0 MinLeft (also: OutlineLeft)
//   SpriteDefRecord+0xB4 MaxRight (also: OutlineRight)
//   SpriteSetRecord+0x0 PictureName (also: SetName)
//   SpriteSetRecord+0x4 UsesQuad (also: DrawAsQuad, SpriteIndex)
//   SpriteSetRecord+0xC AltSpriteIndex (also: LastEntry)
//   Me+0x548..0x554 ShotZoomX, ShotZoomY, ShotInterval, ShotTimer (also: ShotRectLeft, ShotRectTop,
//             ShotRectRight, ShotRectBottom; the screenshot code owns them)
//   Me+0x11E4..0x11F8 RedMultiplier, RedDivisor ... BlueDivisor (also: RedShift, RedBits ...;
//             Shift is the multiplier, Bits the divisor)
//   Me+0x1160 NextStageSpec, the String at CampaignProgress + 0x08
//   PlayerRecord+0x18 ShipHeading (also: Angle); +0x1C TiltFrame (also: Tilt);
//             +0x2C/+0x30 ExtraWeapon/ExtraWeaponDelay (also: ExtraGun/ExtraGunCooldown, PickupLevel);
//             +0x6C RunId (also: HighscoreEntryId, HighscoreId)
//   KeyConfig (0x588174) rows: PrimaryKeys +0 and AlternateKeys +120 per row (also: MainKeys, ExtraKeys)
//   SlotPools (0x5880F4): fixed array 0 To 6 of SlotPoolHeader (not Variants)
//   Me+0xCD8 StageSavePoint: an inline record (rec::StageSavePoint), its fields are not listed as Form1 fields
//   lit 0x40D518 EmptyString (also: NoKey, LIT_EMPTY)
//   lit 0x40CD54 ObjectTypeDescriptor (also: DescObjectType)
//   lit 0x410894 DirectX7Class (also: STG_DX_CLASS)
//   lit 0x4128B0 MusicRestartLog (also: STAGE_LIT_MUSIC_AGAIN)
//   PlayerRecord+0x60 Field60, +0x64 ChainBonusCopy (also: PR_KEPT_A, PR_KEPT_B: kept over a restart)
//   Me+0xD6C SceneBlock: BehaviourFlag to the end of SupernovaState, zeroed as one block (rec::SceneBlock)
#pragma once
#include <cstdint>

// Module globals (guest addresses).
namespace gd {
enum : uint32_t {
    InstallFileMissing = 0x588010u,  // Integer
    LogEnabled = 0x588012u,  // Integer
    MainWindowHandle = 0x588014u,  // Long
    GameState = 0x588018u,  // Long
    HighscoreTable = 0x58802Cu,  // Long
    HighscoreNameKey = 0x588048u,
    HighscoreCheckValue = 0x588054u,  // Long
    DirectXObject = 0x588058u,  // Object
    DirectDrawObject = 0x58805Cu,  // Object
    Direct3DObject = 0x588060u,  // Object
    Direct3DDeviceObject = 0x588064u,  // Object
    DirectSoundObject = 0x588068u,  // Object
    WindowedMode = 0x58806Cu,  // Integer
    SoundEnabled = 0x58806Eu,  // Integer
    LanguageCode = 0x588070u,  // String
    SparksEnabled = 0x588074u,  // Integer
    BlendCompatMode = 0x588076u,  // Integer
    ColorDepth = 0x588078u,  // Long
    IntroVideoEnabled = 0x58807Cu,  // Integer
    IntroVideoFlag2 = 0x58807Eu,  // Integer
    HighestStageReached = 0x588080u,  // Long
    MusicVolume = 0x588084u,  // Long
    SoundVolume = 0x588088u,  // Long
    MessageSoundVolume = 0x58808Cu,  // Long
    MessageDefs = 0x588090u,  // array
    MessageDefCount = 0x588094u,  // Long
    MessageTextFile = 0x588098u,  // String
    PoolBTypes = 0x58809Cu,  // array
    PoolBTypeCount = 0x5880A0u,  // Long
    PoolATypes = 0x5880A4u,  // array
    PoolATypeCount = 0x5880A8u,  // Long
    SpriteSets = 0x5880ACu,  // dynamic array
    SpriteSetCount = 0x5880B0u,  // Long
    ObjectTypes = 0x5880B4u,
    ObjectTypeCount = 0x5880B8u,  // Long
    ScriptCode = 0x5880BCu,  // dynamic array
    ScriptCount = 0x5880C0u,  // dynamic array
    GameDataPath = 0x5880C4u,  // String
    SlotPoolSettings = 0x5880D8u,  // fixed array
    SlotPools = 0x5880F4u,  // fixed array
    ObjectTable = 0x588110u,
    ObjectFirstFree = 0x58811Cu,  // Long
    ObjectHighestUsed = 0x588120u,
    EffectDefs = 0x588124u,  // dynamic array
    EffectDefCount = 0x58812Cu,  // Long
    EffectPool = 0x588140u,  // fixed array
    EffectHighestUsed = 0x58814Cu,  // Long
    EffectFirstFree = 0x588150u,  // Long
    StageSoundSlots = 0x588154u,  // dynamic array
    StageSoundCount = 0x588158u,  // Long
    DataColorARed = 0x58815Cu,
    DataColorAGreen = 0x588160u,  // Long
    DataColorABlue = 0x588164u,  // Long
    DataColorBRed = 0x588168u,
    DataColorBGreen = 0x58816Cu,  // Long
    DataColorBBlue = 0x588170u,
    KeyConfig = 0x588174u,  // Long
    ExtraKeys = 0x5881ECu,
    MenuKeys = 0x588264u,
    MenuKeys1 = 0x588268u,  // Long: the second menu key
    MenuKeys2 = 0x58826Cu,  // Long: the third menu key
    ControlScheme = 0x588270u,  // Long
    SpriteDefs = 0x58827Cu,  // dynamic array
    SpriteDefHighest = 0x588280u,  // Long
    SoundBuffers = 0x588284u,  // array
    SoundHighestSlot = 0x588288u,  // Long
    AppFolder = 0x58828Cu,  // String
    PictureFolder = 0x588290u,  // String
    SoundFolder = 0x588294u,  // String
    VideoFolder = 0x588298u,  // String
    DataFileString2 = 0x58829Cu,  // String
    StageMusicFile = 0x5882A0u,  // String
    LastPlayerIndex = 0x5882A4u,  // Long
    SpecialObjectActive = 0x5882A8u,  // Integer
    TypedChar = 0x5882AAu,  // Integer
    SlotAllocStatics = 0x5882ACu,  // Long: address of the object-slot allocator's Static block
    Form1Instance = 0x5882BCu,  // Object
    DataFolder = 0x5882D0u,  // String
    SaveSlotFolder = 0x5882D8u,  // String
    LargeFontDpi = 0x5882DCu,  // Integer
    WindowsVistaOrLater = 0x5882DEu,  // Integer
    WindowsXp = 0x5882E0u,  // Integer
    Windows2000 = 0x5882E2u,  // Integer
    KeyState = 0x588300u,  // Integer
    JoyLeftCode = 0x58831Cu,
    JoyUpCode = 0x588338u,
    JoyRightCode = 0x588354u,
    JoyDownCode = 0x588370u,
    JoyButtonCode = 0x58838Cu,  // fixed array (0 To 1, 0 To 31)
    JoystickGuids = 0x5883B0u,
    JoystickNames = 0x5883CCu,  // String
    ForceEffectParams = 0x5883F4u,  // fixed array of Object
    JoystickPresent = 0x588410u,
    ForceFeedbackEnabled = 0x58842Cu,  // Integer
    JoystickFlag = 0x588448u,  // Integer
    ForceEffectState = 0x588464u,  // fixed array
    DirectInputObject = 0x588470u,  // Object
    KeyboardDevice = 0x588474u,  // Object
    KeyboardBuffer = 0x588478u,  // 256 bytes: the keyboard state of the last poll
    PollKeyIndex = 0x588578u,  // Integer
    PollJoyIndex = 0x58857Au,  // Integer
    JoystickDevices = 0x588598u,  // fixed array of Object, joysticks 0..1
    JoystickEnum = 0x5885A4u,  // Object
    JoystickCaps = 0x5885ACu,  // record DIDEVCAPS
    JoystickState = 0x5885D8u,  // record DIJOYSTATE (rec::JoyStateRecord)
    JoyDeadZoneProp = 0x588628u,  // record DIPROPLONG (rec::PropLongRecord)
    JoyRangeProp = 0x58863Cu,  // record DIPROPRANGE (rec::PropRangeRecord)
    JoySaturationProp = 0x588654u,  // record DIPROPLONG (rec::PropLongRecord)
    ForceEffects = 0x588678u,  // fixed array of DIEFFECT records (rec::ForceEffectRecord)
    ForceEffectInfo = 0x588694u,  // fixed array of String
    UnpackedLength = 0x5886ACu,  // Long
    PackedLength = 0x5886B0u,  // Long
    ZlibResult = 0x5886B8u,
    PumpMessageStatics = 0x5886CCu,  // Long
    FontCharset = 0x5886DCu,  // Long
    GameFont = 0x5886E8u,  // Long
    PreviousFont = 0x5886ECu,  // Long
    KeyRelayFormInstance = 0x5886FCu,  // Object
    SetupFormInstance = 0x588730u,  // Object
    ErrorFormInstance = 0x588744u,  // Object
    VbGlobalObject = 0x5891B4u,  // Object
};
}  // namespace gd

// Form1 fields (byte offsets from Me).
namespace me {
enum : uint32_t {
    MediaFolder = 0x34u,  // String
    RopBlitFx = 0x38u,  // record
    TextRenderValue = 0x40u,  // Long
    TextModeFlag = 0x9Cu,  // Integer
    ShipKind = 0xA8u,  // record
    SndFireBase = 0xB0u,  // fixed array
    SndPodShotKind4 = 0xBCu,
    SndFireA = 0xC0u,
    SndFireB = 0xC4u,
    SndPodShotKind5 = 0xC8u,
    SndForceShotKind7 = 0xCCu,
    SndForceShotKind6 = 0xD0u,
    SndShotKind10 = 0xD4u,  // Long
    SndForceShotKind9 = 0xD8u,
    SndFireC = 0xDCu,
    SndWeaponKindTwo = 0xE0u,
    SndExtraGunShotKind11 = 0xE4u,
    SndBeam = 0xE8u,  // Long
    SndWeaponLink = 0xECu,  // Long
    SndPartSelect = 0xF0u,  // Long
    SndItemPickup = 0xF4u,
    SndItemSpecial = 0xF8u,  // Long
    SndSavePoint = 0xFCu,  // Single
    SndExplosion = 0x110u,  // Long
    ScriptPointX = 0x114u,  // Single
    ScriptPointY = 0x118u,  // Single
    SndScrape = 0x11Cu,
    SndFireD = 0x120u,
    ScriptWork = 0x124u,  // Long
    ScriptScan = 0x128u,  // Long
    SndBeamB = 0x134u,  // fixed array
    SndBeamC = 0x150u,  // fixed array
    SndObjectA = 0x15Cu,  // Long
    SndMenuA = 0x160u,
    SndMenuMove = 0x164u,  // Long
    SndMenuC = 0x168u,
    SndGameMenu = 0x16Cu,  // Long
    SndObjectB = 0x170u,  // array
    SndSupernovaB = 0x178u,  // Long
    SndObjectC = 0x17Cu,  // Long
    SndForceAttach = 0x180u,  // Long
    SndForceLaunch = 0x184u,  // Long
    SndWaterSplash = 0x188u,  // Long
    SndShipWreck = 0x18Cu,
    SndEffectSeq = 0x190u,  // Long
    SndScriptedA = 0x194u,  // Long
    SndExtraLife = 0x198u,  // Long
    SndScriptedB = 0x19Cu,  // Long
    SndObjectSeries = 0x1B0u,  // fixed array
    SavedValue1BC = 0x1BCu,  // Long
    MusicFadeLevel = 0x1C0u,  // Long
    MusicFadeStep = 0x1C4u,  // Long
    FrameTickC = 0x1C8u,
    ThumbnailCounter = 0x1CCu,  // Long
    TextDC = 0x1D0u,  // Long
    FieldOffsetY = 0x1D4u,  // Long
    MotionFactor = 0x1D8u,  // Single
    BackgroundLayerLast = 0x1DCu,
    PrimarySurface = 0x1E0u,  // Object
    BackBuffer = 0x1E4u,  // Object
    SurfaceDescA = 0x1E8u,
    SurfaceDescB = 0x2D0u,
    SurfaceC = 0x3B8u,
    WindowClipper = 0x4A4u,  // Object
    CurTexture = 0x4A8u,  // Long
    CurBlendOn = 0x4ACu,  // Integer
    Pi = 0x4B0u,  // Single
    SinTable = 0x4C4u,  // Single
    CosTable = 0x4E0u,  // Single
    ShowDebugInfo = 0x4ECu,  // Integer
    DebugText = 0x4F0u,  // String
    DestBlendFactor = 0x4F4u,  // Long
    TextureFilterLinear = 0x4F8u,  // Integer
    CurTextureFilter = 0x4FAu,  // Integer
    DrawThisFrame = 0x4FCu,  // Integer
    FrameLimiterOn = 0x4FEu,  // Integer
    SparksOn = 0x500u,  // Integer
    ShipFlag502 = 0x502u,  // Integer
    ScreenFlashFlag = 0x504u,  // Integer
    SceneFlagA = 0x506u,  // Integer
    SceneFlagB = 0x508u,  // Integer
    SceneFlagC = 0x50Au,  // Integer
    MenuStateReset = 0x50Cu,  // Integer
    OptionFlagA = 0x50Eu,  // Integer
    ShipDriftOption = 0x510u,  // Integer
    BeamAlternationOption = 0x512u,  // Integer
    ScreenFadeOn = 0x514u,  // Integer
    ScreenFade = 0x518u,  // Single
    KeyToggle51C = 0x51Cu,  // Integer
    StageEventValue = 0x520u,  // Long
    SessionVariant = 0x524u,  // Variant
    HudCounter = 0x534u,  // Long
    ExtractionFolders = 0x538u,  // String
    AlphaTextureDepth = 0x540u,  // Long
    NextFrameTick = 0x544u,  // Long
    ShotZoomX = 0x548u,  // Single
    ShotZoomY = 0x54Cu,  // Single
    ShotInterval = 0x550u,  // Single
    ShotTimer = 0x554u,  // Single
    DirectStart = 0x55Cu,  // Integer
    MainLoopTick = 0x560u,  // Long
    DisplayedScore = 0x574u,  // fixed array
    StageOutcome = 0x580u,  // Long
    StageClock = 0x584u,  // Long
    StageLength = 0x588u,  // Long
    ScoreMultiplier = 0x59Cu,  // Single
    ChainCounter = 0x5B8u,  // Long
    ChainBonus = 0x5D4u,  // Long
    MenuQuadA = 0x5E0u,  // Long
    MenuPanelQuad = 0x5E4u,  // Long
    MenuQuadB = 0x5E8u,  // Long
    MenuQuadC = 0x5ECu,  // Long
    MenuPageSize = 0x5F0u,  // Long
    MenuQuadD = 0x604u,  // Long
    MenuQuadE = 0x620u,  // Long
    MenuItemSlide = 0x644u,  // Single
    MenuItemTexts = 0x660u,  // String
    MenuSelection = 0x66Cu,  // Long
    MenuQuadF = 0x670u,  // Long
    MenuQuadG = 0x674u,  // Long
    ShipPreviewFrames = 0x688u,  // Long
    MosaicFactor = 0x69Cu,  // Single
    MosaicDone = 0x6A0u,  // Single
    PictureSurface = 0x6A4u,
    MosaicSurface = 0x6A8u,
    PictureLoaded = 0x6BCu,  // Integer
    PanelTextLine = 0x6C0u,  // Long
    PanelTextCount = 0x6C4u,  // Long
    PanelText = 0x6C8u,  // String
    PanelTextShown = 0x6CCu,  // Integer
    ScriptTimeScale = 0x6D0u,  // Single
    FrameValue6D4 = 0x6D4u,  // Long
    CurrentStage = 0x6D8u,  // Long
    BlitRectA = 0x6DCu,  // Long
    BlitRectB = 0x6ECu,  // Long
    SrcRect = 0x6FCu,  // Long
    Top = 0x700u,  // Long
    Right = 0x704u,  // Long
    Bottom = 0x708u,  // Long
    DestRect = 0x70Cu,  // Long
    LoopI = 0x71Cu,  // Long
    LoopJ = 0x720u,  // Long
    LoopK = 0x724u,  // Long
    SaveSlot = 0x728u,  // Long
    QuadSpinParticle = 0x72Cu,
    QuadFullScreen = 0x730u,  // Long
    QuadLensMask = 0x734u,  // Long
    QuadLens = 0x738u,  // Long
    QuadPuffSprites = 0x74Cu,  // Long
    QuadBackground = 0x758u,  // Long
    QuadChargeRing = 0x75Cu,  // Long
    QuadStageLayer = 0x760u,  // Long
    QuadBeamTail = 0x764u,  // Long
    QuadDrifter = 0x76Cu,  // Long
    QuadOverlay = 0x770u,  // Long
    QuadScreenDim = 0x774u,  // Long
    QuadCapture = 0x778u,  // Long
    QuadShipMarker = 0x77Cu,  // Long
    QuadStatic = 0x780u,
    ShotQuadsA = 0x794u,  // fixed array
    ChainSatelliteQuads = 0x7B0u,  // Long
    StageBackgroundArg = 0x7C4u,  // Long
    StageScrollX = 0x7C8u,  // Single
    StageBackgroundKind = 0x7CCu,  // Long
    HitTally = 0x7D0u,  // Long
    QuadMenuPicture = 0x7D4u,
    HudPanelSprite = 0x7D8u,  // Long
    QuadChargeBar = 0x7DCu,  // Long
    QuadRotParticle2 = 0x7E0u,
    QuadShotKind12 = 0x7E4u,  // Long
    QuadShotKind13 = 0x7E8u,  // Long
    QuadShotKind11 = 0x7ECu,  // Long
    QuadExplosionFrames = 0x800u,  // Long
    ChainLabelSprite = 0x80Cu,  // Long
    QuadObjectMarker = 0x810u,  // Long
    DigitQuads = 0x824u,  // fixed array
    LivesSprites = 0x840u,  // fixed array
    ShieldBarSprite = 0x84Cu,
    BeamBarSprites = 0x860u,  // fixed array
    ShieldBarBackSprite = 0x86Cu,
    BeamModeSprites = 0x880u,  // fixed array
    SpeedBarSprite = 0x88Cu,  // Long
    PickupLevelSprites = 0x8A0u,  // fixed array
    HudGlowQuads = 0x8BCu,  // fixed array
    PyrocoreFrameQuads = 0x8D8u,
    ProjectileBlinkSprites = 0x8F4u,  // Long
    UpgradeItemSprites = 0x910u,  // array
    ItemSprites = 0x93Cu,  // fixed array
    ParticleTypeSprites = 0x960u,  // fixed array
    ShotQuadsB = 0x97Cu,
    WeaponBarSprite = 0x988u,  // Long
    SlotFrameSprites = 0x99Cu,  // fixed array
    WeatherSprites = 0x9B8u,  // Long
    PortraitSprites = 0x9D4u,
    RumbleStrength = 0x9F0u,  // Long
    RumbleRequestLevel = 0xA0Cu,  // fixed array
    RumbleRequestFrames = 0xA28u,
    RumbleRequestPlayer = 0xA44u,
    MessageLines = 0xA50u,  // String
    MessageTimer = 0xA54u,  // Long
    MessageListReady = 0xA58u,  // Integer
    MessageCount = 0xA5Cu,  // Long
    PolyVertices = 0xA60u,  // dynamic array
    ScriptVars = 0xA64u,  // dynamic array
    ScriptVarCount = 0xA68u,  // Long
    PlayerWeapons = 0xA7Cu,  // fixed array
    PyrocoreParticles = 0xA98u,  // fixed array
    WeaponLinkValue = 0xAA4u,  // Long
    ForceDevice = 0xAA8u,  // record
    ForceDeviceX = 0xAB0u,
    ForceDeviceY = 0xAB4u,
    ForceDeviceActive = 0xAB8u,
    TrailPoints = 0xB04u,  // dynamic array
    TrailFlagA = 0xB08u,  // Integer
    TrailFlagB = 0xB0Au,  // Integer
    TrailFlagC = 0xB0Cu,  // Integer
    TrailCount = 0xB10u,  // Long
    TrailValueA = 0xB14u,  // Long
    TrailValueB = 0xB18u,  // Long
    Players = 0xB48u,  // Single
    ShipHistory = 0xB64u,  // fixed array
    ShipFlagB78 = 0xB78u,  // Integer
    PlayerShots = 0xB8Cu,  // array
    ShotFirstFree = 0xBB0u,  // fixed array
    ShotHighestUsed = 0xBCCu,  // fixed array
    PoolB = 0xBE8u,  // fixed array
    PoolBFirstFree = 0xBF4u,  // Long
    PoolBHighestUsed = 0xBF8u,  // Long
    PoolA = 0xC0Cu,  // Integer
    PoolAFirstFree = 0xC18u,  // Long
    PoolAHighestUsed = 0xC1Cu,  // Long
    Sparks = 0xC30u,  // array
    SparkFree = 0xC54u,  // record
    SparkUsed = 0xC70u,  // fixed array
    Particles = 0xC8Cu,  // Integer
    ParticleFirstFree = 0xC98u,  // record
    ParticleHighestUsed = 0xC9Cu,  // Long
    BeamStates = 0xCB0u,  // Single
    BeamAux = 0xCCCu,  // Single
    StageSavePoint = 0xCD8u,  // record
    Items = 0xD10u,  // fixed array
    ItemFirstFree = 0xD1Cu,  // record
    ItemHighestUsed = 0xD20u,
    NumberPopups = 0xD34u,  // fixed array
    PopupFirstFree = 0xD40u,  // record
    PopupHighestUsed = 0xD44u,
    Drifters = 0xD58u,  // Integer
    DrifterNext = 0xD64u,  // record
    DrifterHighestUsed = 0xD68u,  // record
    BehaviourFlag = 0xD6Cu,  // Integer
    SupernovaObjectTime = 0xD70u,  // Single
    SupernovaValues = 0xF04u,  // Single
    SupernovaTimer = 0x1098u,  // Long
    SupernovaKind = 0x109Cu,  // Long
    SupernovaSlot = 0x10A0u,  // Long
    SavedBackgroundKind = 0x10A4u,  // Long
    SupernovaOriginX = 0x10A8u,  // Single
    SupernovaOriginY = 0x10ACu,  // Single
    SupernovaState = 0x10AFu,
    BackgroundStars = 0x10C0u,  // fixed array
    BackgroundReset = 0x10CCu,  // Integer
    BackgroundLayers = 0x10D0u,  // dynamic array
    EffectSeqValue = 0x10E4u,  // record
    EffectSeqActive = 0x10F8u,  // Integer
    ScriptEventCount = 0x10FCu,  // Long
    ScriptEvents = 0x1100u,  // dynamic array
    MessageTextSections = 0x1104u,  // array
    MessageTextSectionHighest = 0x1108u,  // Long
    MusicPending = 0x110Cu,  // Integer
    MessageCurrent = 0x1110u,
    MessageLine = 0x1114u,
    MessageFrame = 0x1118u,
    MessageFlicker = 0x111Cu,
    MessagePartTimer = 0x1120u,
    MessagePartLength = 0x1124u,
    MessagePart = 0x1128u,
    MessageVoiceSlot = 0x112Cu,  // Long
    MessageShownTable = 0x1130u,  // dynamic array
    MessageHistoryHighest = 0x1134u,
    ScriptSceneFlag = 0x1138u,  // Integer
    ScriptSceneValue = 0x113Cu,  // Long
    SceneVars = 0x1140u,  // Long
    SceneTimer = 0x1150u,  // Long
    SceneActive = 0x1154u,  // Integer
    CampaignProgress = 0x1158u,  // Integer
    CampaignScriptPosition = 0x115Cu,  // String
    NextStageSpec = 0x1160u,  // String
    DisplayModeVars = 0x1164u,  // record
    ColorDepth = 0x1184u,
    GreenMask = 0x11B0u,
    BlueMask = 0x11C0u,
    RedMultiplier = 0x11E4u,
    RedDivisor = 0x11E8u,
    GreenMultiplier = 0x11ECu,
    GreenDivisor = 0x11F0u,
    BlueMultiplier = 0x11F4u,
    BlueDivisor = 0x11F8u,
    WhiteColour = 0x11FCu,  // Variant
    DarkBlueColour = 0x120Cu,  // Variant
    LightBlueColour = 0x121Cu,  // Variant
    DarkGreyColour = 0x122Cu,  // Variant
    GreenColour = 0x123Cu,  // Variant
    FrameBoxColour = 0x124Cu,  // Long
    GreyLevelColours = 0x1260u,  // fixed array
    StaticBlock = 0x1288u,  // Long
};
}  // namespace me

// SetupForm (the options window) fields, offsets from its Me.
namespace setupform {
enum : uint32_t {
    ClosedThroughStart = 0x34u,  // Integer
    Dragging = 0x36u,  // Integer
    DragStartX = 0x38u,  // Single
    DragStartY = 0x3Cu,  // Single
    ScanRow = 0x7Cu,  // Long
};
}  // namespace

// DrawnControl (the window-effect user control) fields, offsets from its Me.
namespace drawn {
enum : uint32_t {
    ShadowColor = 0x3Cu,  // Long
    ShadowSize = 0x40u,  // Long
    FadeInOnShow = 0x44u,  // Integer
    FadeInDuration = 0x48u,  // Long
    HideShadowWhileMoving = 0x4Cu,  // Integer
    HideShadowWhileSizing = 0x4Eu,  // Integer
    SoftShadow = 0x50u,  // Integer
    ShadowOpacity = 0x54u,  // Long
    ShadowVisible = 0x58u,  // Integer
    FadeBlend = 0xA4u,
};
}  // namespace

// Record layouts (byte offsets within one record; SIZE 0 where the size is not fixed here).
namespace rec {
struct BackgroundLayerRecord {
    enum : uint32_t {
        SIZE = 16u,
    };
};
struct BackgroundStarRecord {
    enum : uint32_t {
        SIZE = 28u,
    };
};
struct BeamMoteRecord {
    enum : uint32_t {
        SIZE = 0u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        VelX = 0x8u,  // Single
        VelY = 0xCu,  // Single
        Alpha = 0x10u,  // Single
        Active = 0x14u,  // Integer
    };
};
struct BeamStateRecord {
    enum : uint32_t {
        SIZE = 52u,
        ReleaseFrames = 0x0u,  // Long
        HeadX = 0x4u,  // Single
        HeadY = 0x8u,  // Single
        OriginX = 0xCu,  // Single
        OriginY = 0x10u,  // Single
        Size = 0x14u,  // Single
        RequestedKind = 0x18u,  // Long
        BeamKind = 0x1Cu,  // Integer
        Charge = 0x20u,  // Single
        ChargeAtRelease = 0x24u,  // Single
        Strength = 0x28u,  // Long
        InFlight = 0x2Cu,  // Integer
        BeamFiring = 0x2Eu,  // Integer
        EndTimer = 0x30u,  // Long
    };
};
struct DrifterRecord {
    enum : uint32_t {
        SIZE = 20u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        Size = 0x8u,  // Long
        Phase = 0xCu,  // Long
        Active = 0x10u,  // Integer
    };
};
struct EffectDefRecord {
    enum : uint32_t {
        SIZE = 32u,
        Frames = 0x0u,  // dynamic array
        LastFrame = 0x4u,  // Long
        Paths = 0x8u,  // dynamic array
        LastPath = 0xCu,  // Long
        Name = 0x10u,  // String
        Loops = 0x14u,  // Integer
        ScrollsWithLayer = 0x16u,  // Integer
        LastTick = 0x18u,  // Long
        Extent = 0x1Cu,  // Long
    };
};
struct EffectFrameRecord {
    enum : uint32_t {
        SIZE = 28u,
    };
};
struct EffectPathRecord {
    enum : uint32_t {
        SIZE = 12u,
    };
};
struct EffectRecord {
    enum : uint32_t {
        SIZE = 28u,
        Layer = 0x0u,  // Long
        DefIndex = 0x4u,  // Long
        Active = 0x8u,  // Integer
        OffsetX = 0xCu,  // Single
        OffsetY = 0x10u,  // Single
        PathStates = 0x14u,  // dynamic array
        Tick = 0x18u,  // Long
    };
};
struct ForceDevice {
    enum : uint32_t {
        SIZE = 0u,
        Kind = 0x0u,  // Long
        Level = 0x4u,  // Long
        X = 0x8u,
        Y = 0xCu,  // Single
        Active = 0x10u,  // Integer
        WeaponKind = 0x14u,  // Long
        AnimFrame = 0x20u,  // Long
        AnimTick = 0x24u,  // Long
        State = 0x28u,  // Long
    };
};
// DIEFFECT of DirectX 7 for Visual Basic, as the force-feedback code fills it.
struct ForceEffectRecord {
    enum : uint32_t {
        SIZE = 176u,
        ResetWord = 0x08u,  // Long: set to -1 again at every start
        Strength = 0x58u,  // Long
    };
};
struct HighscoreRecord {
    enum : uint32_t {
        SIZE = 40u,
    };
};
struct ItemRecord {
    enum : uint32_t {
        SIZE = 40u,
        Kind = 0x0u,  // Long
        Height = 0x8u,  // Single
        X = 0xCu,  // Single
        Y = 0x10u,  // Single
        Frame = 0x14u,  // Long
        FrameTimer = 0x18u,  // Long
        SpeedX = 0x1Cu,  // Single
        SpeedY = 0x20u,  // Single
        Active = 0x24u,  // Integer
    };
};
// DIJOYSTATE of DirectX 7 for Visual Basic, as a joystick poll fills it.
struct JoyStateRecord {
    enum : uint32_t {
        SIZE = 80u,
        X = 0x0u,  // Long: x axis
        Y = 0x4u,  // Long: y axis
        Pov0 = 0x20u,  // Long: first point-of-view hat, -1 centred
        Buttons = 0x30u,  // 32 bytes: one per button, non-zero down
    };
};
struct MessageDefRecord {
    enum : uint32_t {
        SIZE = 20u,
        TextSection = 0x10u,  // Long: index of its text section (me::MessageTextSections)
    };
};
struct MessageHistoryRecord {
    enum : uint32_t {
        SIZE = 8u,
    };
};
struct MessageTextSection {
    enum : uint32_t {
        SIZE = 12u,
    };
};
struct ObjectPartRecord {
    enum : uint32_t {
        SIZE = 136u,
        OffsetX = 0x0u,  // Single
        OffsetY = 0x4u,  // Single
        RunsScript = 0x8u,  // Integer
        ScriptNo = 0xCu,  // Long
        Tint = 0x10u,  // Single
        Angle = 0x20u,  // Single
        DamagesObject = 0x24u,  // Integer
        HitPoints = 0x28u,  // Single
        Vital = 0x2Cu,  // Integer
        NoFlashImage = 0x2Eu,  // Integer
        GunType = 0x30u,  // Long
        FireMode = 0x34u,  // Long
        SpriteSet = 0x38u,  // Long
        SpriteEntry = 0x3Cu,  // Long
        AnimCounter = 0x40u,  // Long
        Visible = 0x44u,  // Integer
        BlastValue = 0x48u,  // Long
        FireCounter = 0x4Cu,  // Long
        Ip = 0x50u,  // Long
        VelX = 0x54u,  // Single
        VelY = 0x58u,  // Single
        WaitCount = 0x5Cu,  // Single
        Vars = 0x60u,
        InUse = 0x6Cu,  // Integer
        Speed = 0x80u,  // Single
        FlashFrames = 0x84u,  // Long
    };
};
struct ObjectRecord {
    enum : uint32_t {
        SIZE = 240u,
        Parts = 0x0u,  // dynamic array
        LastPart = 0x4u,  // Long
        TypeName = 0x8u,  // String
        HitPoints = 0xCu,  // Single
        Speed = 0x10u,
        HitWidth = 0x14u,  // Long
        HitHeight = 0x18u,  // Long
        ScoreValue = 0x1Cu,  // Long
        BreaksOnTouch = 0x20u,  // Long
        RamInset = 0x24u,  // Long
        FacingMode = 0x28u,  // Long
        FragmentSet = 0x2Cu,  // Long
        ShockRingSize = 0x30u,  // Long
        PassThrough = 0x34u,  // Long
        SpriteSet = 0x38u,
        GunSpawn = 0x3Cu,  // Long
        Solid = 0x40u,  // Long
        BreakUp = 0x44u,  // Long
        FlashMode = 0x48u,  // Long
        SpecialDeath = 0x4Cu,  // Long
        SharedScore = 0x50u,  // Long
        PartsFlyOff = 0x54u,  // Long
        ChainExempt = 0x58u,  // Long
        PartByPartDeath = 0x5Cu,  // Long
        ScriptNo = 0x60u,
        X = 0x64u,
        Y = 0x68u,  // Single
        InUse = 0x6Cu,  // Integer
        Ip = 0x70u,
        VelX = 0x74u,
        VelY = 0x78u,
        WaitCount = 0x7Cu,
        Vars = 0x80u,
        Params = 0xA0u,  // Object
        SpawnClock = 0xD8u,
        SpawnY = 0xDCu,  // Long
        StateTimer = 0xE0u,  // Long
        DeathMode = 0xE4u,  // Long
        Dying = 0xE8u,
        TargetPlayer = 0xECu,
    };
};
struct ObjectTypeRecord {
    enum : uint32_t {
        SIZE = 96u,
    };
};
struct ParticleRecord {
    enum : uint32_t {
        SIZE = 60u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        VX = 0x8u,  // Single
        VY = 0xCu,  // Single
        Red = 0x10u,  // Single
        Green = 0x14u,  // Single
        Blue = 0x18u,  // Single
        Spare = 0x1Cu,  // Single
        Size = 0x20u,  // Long
        Delay = 0x24u,  // Long
        Life = 0x28u,  // Long
        MaxLife = 0x2Cu,  // Long
        Active = 0x30u,  // Integer
        Kind = 0x34u,  // Long
        Param = 0x38u,  // Single
    };
};
struct PathKeyframe {
    enum : uint32_t {
        SIZE = 100u,
        Time = 0x0u,  // Long
        X = 0x4u,  // Single
        Y = 0x8u,  // Single
        Red = 0xCu,  // Single
        Green = 0x10u,  // Single
        Blue = 0x14u,  // Single
        Alpha = 0x18u,  // Single
        Angle = 0x1Cu,  // Long
        Frame = 0x20u,  // Long
        Visible = 0x24u,  // Integer
        Blend = 0x26u,  // Integer
        ScaleX = 0x28u,  // Single
        ScaleY = 0x2Cu,  // Single
        Motion = 0x30u,  // Long
        Speed = 0x34u,  // Single
        StepX = 0x38u,  // Single
        AccelX = 0x3Cu,  // Single
        StepY = 0x40u,  // Single
        AccelY = 0x44u,  // Single
        StepRed = 0x48u,  // Single
        StepGreen = 0x4Cu,  // Single
        StepBlue = 0x50u,  // Single
        StepAlpha = 0x54u,  // Single
        StepAngle = 0x58u,  // Single
        StepScaleX = 0x5Cu,  // Single
        StepScaleY = 0x60u,  // Single
    };
};
struct PlayerRecord {
    enum : uint32_t {
        SIZE = 112u,
        ShipX = 0x0u,  // Single
        ShipY = 0x4u,  // Single
        PushX = 0x8u,  // Single
        PushY = 0xCu,  // Single
        VelocityX = 0x10u,  // Long
        VelocityY = 0x14u,  // Long
        ShipHeading = 0x18u,  // Long
        TiltFrame = 0x1Cu,  // Long
        ShipAnimFrame = 0x20u,  // Long
        GunCooldown = 0x24u,  // Long
        WeaponLevel = 0x28u,  // Long
        ExtraWeapon = 0x2Cu,  // Long
        ExtraWeaponDelay = 0x30u,  // Long
        ShipSpeed = 0x34u,  // Single
        DeathCounter = 0x38u,  // Long
        Score = 0x3Cu,  // Long
        Shield = 0x40u,  // Single
        Lives = 0x44u,  // Long
        InvulnerableFrames = 0x48u,  // Long
        MaxShield = 0x4Cu,  // Single
        ShotsFired = 0x50u,  // Long
        EnemiesDestroyed = 0x54u,  // Long
        SelectedParticle = 0x58u,  // Long
        ControlsLocked = 0x5Cu,
        Field60 = 0x60u,  // Long: cleared by the start placement
        ChainBonusCopy = 0x64u,  // Long: the chain-bonus copy
        PlayerName = 0x68u,  // String
        RunId = 0x6Cu,
    };
};
struct PlayerWeaponRecord {
    enum : uint32_t {
        SIZE = 172u,
        ShipSprites = 0x0u,  // Long
        HitBoxLeft = 0x64u,  // Long
        HitBoxTop = 0x68u,  // Long
        HitBoxRight = 0x6Cu,  // Long
        HitBoxBottom = 0x70u,  // Long
        GunPointX = 0x78u,  // Long
        GunPointA = 0x7Cu,  // Long
        GunPointB = 0x90u,  // Long
        SpriteRows = 0xA4u,  // Long
        ShipKind = 0xA8u,  // Long
    };
};
struct PoolAPartRecord {
    enum : uint32_t {
        SIZE = 56u,
        StartDelay = 0x0u,  // Long
        Shots = 0x4u,  // Long
        Reload = 0x8u,  // Long
        Aimed = 0xCu,  // Integer
        ScriptNo = 0x10u,  // Long
        EndAction = 0x14u,  // Long
        LeftGunType = 0x18u,  // Long
        Damage = 0x20u,  // Single
        Speed = 0x24u,  // Single
        MuzzleX = 0x28u,  // Single
        MuzzleY = 0x2Cu,  // Single
        PoolATypes = 0x30u,
        LeavesField = 0x34u,  // Integer
        Piercing = 0x36u,  // Integer
    };
};
struct PoolARecord {
    enum : uint32_t {
        SIZE = 120u,
        GunType = 0x0u,  // Long
        OwnerObject = 0x4u,  // Long
        OwnerPart = 0x8u,  // Long
        Active = 0xCu,  // Integer
        ShotsLeft = 0x10u,  // Long
        Delay = 0x3Cu,  // Long
        ShotCount = 0x68u,  // Long
        X = 0x6Cu,  // Single
        Y = 0x70u,  // Single
        TargetPlayer = 0x74u,  // Long
    };
};
struct PoolATypeRecord {
    enum : uint32_t {
        SIZE = 16u,
        Name = 0x0u,  // String
        TurnsWithPart = 0x4u,  // Integer
        Parts = 0x8u,  // dynamic array
        LastPart = 0xCu,  // Long
    };
};
struct PoolBRecord {
    enum : uint32_t {
        SIZE = 276u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        VelX = 0x8u,  // Single
        VelY = 0xCu,  // Single
        Active = 0x10u,  // Integer
        Damage = 0x14u,  // Single
        ScriptNo = 0x18u,  // Long
        Ip = 0x1Cu,  // Long
        AnimEntry = 0x20u,  // Long
        AnimTime = 0x24u,  // Long
        Speed = 0x28u,  // Single
        ShotNumber = 0x2Cu,  // Long
        GunType = 0x30u,  // Long
        GunPart = 0x34u,  // Long
        HitLeft = 0x58u,  // Long
        HitTop = 0x5Cu,  // Long
        HitRight = 0x60u,  // Long
        HitBottom = 0x64u,  // Long
        TrailX = 0x68u,  // Single
        TrailY = 0x9Cu,  // Single
        TrailSprite = 0xD0u,  // Long
        Fade = 0x104u,  // Single
        FadeStep = 0x108u,  // Single
        WaitCount = 0x10Cu,  // Single
        TargetPlayer = 0x110u,  // Long
    };
};
struct PoolBTypeRecord {
    enum : uint32_t {
        SIZE = 64u,
        DrawFlag = 0x0u,  // Integer
        PassesObjects = 0x14u,  // Integer
        Name = 0x18u,  // String
        Look = 0x1Cu,  // Long
        SpriteSet = 0x20u,  // Long
        Trail = 0x24u,  // Long
        Rotates = 0x28u,  // Integer
        FadeIn = 0x38u,  // Long
        Sound = 0x3Cu,  // Long
    };
};
struct PopupRecord {
    enum : uint32_t {
        SIZE = 24u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        SpeedY = 0x8u,  // Single
        Age = 0xCu,  // Long
        Active = 0x10u,  // Integer
        Value = 0x14u,  // Long
    };
};
// DIPROPLONG of DirectX 7 for Visual Basic (a Long device property).
struct PropLongRecord {
    enum : uint32_t {
        SIZE = 20u,
        Bytes = 0x0u,  // Long: the record's size
        Object = 0x8u,  // Long: the object (axis offset) or 0 for the device
        How = 0xCu,  // Long: how Object is meant
        Value = 0x10u,  // Long
    };
};
// DIPROPRANGE of DirectX 7 for Visual Basic (an axis range property).
struct PropRangeRecord {
    enum : uint32_t {
        SIZE = 24u,
        Bytes = 0x0u,  // Long: the record's size
        Object = 0x8u,  // Long
        How = 0xCu,  // Long
        Min = 0x10u,  // Long
        Max = 0x14u,  // Long
    };
};
struct PyrocoreParticleRecord {
    enum : uint32_t {
        SIZE = 48u,
        Angle = 0x0u,  // Long
        Level = 0x4u,  // Long
        PosX = 0x8u,  // Long
        PosY = 0xCu,  // Long
        Present = 0x10u,  // Integer
        ParticleType = 0x14u,  // Long
        Swing = 0x18u,  // Single
        OffsetB = 0x1Cu,  // Single
        AnimFrame = 0x20u,  // Long
        AnimTick = 0x24u,  // Long
        SelectFlash = 0x28u,  // Long
        ShownFrame = 0x2Cu,  // Long
    };
};
struct ScriptEventRecord {
    enum : uint32_t {
        SIZE = 20u,
    };
};
struct ScriptInstruction {
    enum : uint32_t {
        SIZE = 12u,
    };
};
struct ScriptRecord {
    enum : uint32_t {
        SIZE = 12u,
    };
};
struct ShotRecord {
    enum : uint32_t {
        SIZE = 52u,
        Kind = 0x0u,  // Long
        Level = 0x4u,  // Single
        Strength = 0x8u,  // Single
        VelX = 0xCu,  // Single
        VelY = 0x10u,  // Single
        PosX = 0x14u,  // Single
        PosY = 0x18u,  // Single
        Active = 0x1Cu,  // Integer
        Counter = 0x20u,  // Long
        State = 0x24u,  // Long
        Owner = 0x28u,  // Long
        TrailX = 0x2Cu,  // dynamic array
        TrailY = 0x30u,  // dynamic array
    };
};
struct SlotPoolEntry {
    enum : uint32_t {
        SIZE = 20u,
        Time = 0x0u,
        Kind = 0x4u,
        ValueA = 0x8u,
        ValueB = 0xCu,
        ValueC = 0x10u,
    };
};
struct SlotPoolHeader {
    enum : uint32_t {
        SIZE = 16u,
        Entries = 0x0u,  // dynamic array
        HighestUsed = 0x4u,  // Long
        FirstFree = 0x8u,  // Long
        UpperBound = 0xCu,  // Long
    };
};
struct SlotPoolRecord {
    enum : uint32_t {
        SIZE = 24u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        SpriteSet = 0x8u,  // Long
        VelocityX = 0xCu,  // Single
        VelocityY = 0x10u,  // Single
        Active = 0x14u,  // Integer
    };
};
struct SlotPoolSettingRecord {
    enum : uint32_t {
        SIZE = 20u,
        Events = 0x0u,  // dynamic array
        LastEntry = 0x4u,  // Long
        Speed = 0x8u,  // Single
        NextEntry = 0xCu,  // Long
        ScrollFraction = 0x10u,  // Single
    };
};
struct SoundSlotRecord {
    enum : uint32_t {
        SIZE = 16u,
        Buffers = 0x0u,
        SoundName = 0x4u,
        BufferUpper = 0x8u,
        BufferCursor = 0xCu,
    };
};
struct SparkRecord {
    enum : uint32_t {
        SIZE = 48u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        SpeedX = 0x8u,  // Single
        SpeedY = 0xCu,  // Single
        Pixel = 0x10u,  // Long
        Red = 0x14u,  // Single
        Green = 0x18u,  // Single
        Blue = 0x1Cu,  // Single
        Size = 0x24u,  // Long
        Life = 0x28u,  // Integer
        MaxLife = 0x2Au,  // Integer
        Active = 0x2Cu,  // Integer
    };
};
struct SpriteDefRecord {
    enum : uint32_t {
        SIZE = 184u,
        Surface = 0x0u,  // Object
        Width = 0x4u,  // Integer
        Height = 0x6u,  // Integer
        IsTexture = 0x8u,  // Integer
        TextureKeyed = 0xAu,  // Integer
        SrcLeft = 0xCu,  // Long
        SrcTop = 0x10u,  // Long
        SrcRight = 0x14u,  // Long
        SrcBottom = 0x18u,  // Long
        Quad = 0x1Cu,
        FileName = 0x9Cu,  // String
        RowLeft = 0xA0u,  // dynamic array
        RowRight = 0xA4u,  // dynamic array
        TopRow = 0xA8u,  // Long
        BottomRow = 0xACu,  // Long
        MinLeft = 0xB0u,  // Long
        MaxRight = 0xB4u,  // Long
    };
};
struct SpriteSetEntry {
    enum : uint32_t {
        SIZE = 16u,
        FlashImage = 0xCu,
    };
};
struct SpriteSetRecord {
    enum : uint32_t {
        SIZE = 24u,
        PictureName = 0x0u,  // String
        UsesQuad = 0x4u,  // Integer
        Entries = 0x8u,  // array
        AltSpriteIndex = 0xCu,  // Long
        CurrentEntry = 0x10u,  // Long
    };
};
struct TextListRecord {
    enum : uint32_t {
        SIZE = 0u,
        X = 0x0u,  // Integer
        Y = 0x2u,  // Integer
        Selected = 0xA6u,  // Integer
        LastIndex = 0xA8u,  // Integer
    };
};
struct TrailRecord {
    enum : uint32_t {
        SIZE = 112u,
        X = 0x0u,  // Single
        Y = 0x4u,  // Single
        HistX = 0x8u,  // Single
        HistY = 0x34u,  // Single
        Angle = 0x60u,  // Single
        ShotCountdown = 0x6Cu,  // Long
    };
};
// Form1's per-scene block at Me + me::BehaviourFlag up to the end of
// me::SupernovaState, zeroed as a whole by the entity-pool reset.
struct SceneBlock {
    enum : uint32_t {
        SIZE = 836u,
    };
};
struct StageSavePoint {
    enum : uint32_t {
        SIZE = 40u,
        X = 0x0u,  // Long
        Y = 0x4u,  // Long
        Size_ = 0x8u,  // Long
        Angle = 0xCu,  // Single
        Level = 0x10u,  // Single
        LevelStep = 0x14u,  // Single
        Active = 0x18u,  // Integer Boolean
        Pulse = 0x1Cu,  // Long
        Spread = 0x20u,  // Long
        Reached = 0x24u,  // Integer Boolean
    };
};
}  // namespace rec

// Literals, constants and descriptors of the game image (read or passed at run time).
namespace lit {
enum : uint32_t {
    EmptyString = 0x40D518u,      // BSTR of no characters: what Dir answers for no file, the name of key code 0
    LogFileName = 0x42A580u,      // BSTR: the game log's file name
    PrintDescriptor = 0x410ACCu,  // Print # descriptor of the game log
    MissingField = 0x40FD9Cu,     // BSTR: the field splitter's value for a missing field
    Backslash = 0x40E9C0u,        // BSTR: the path separator
    SaveSubFolder = 0x40E9C8u,    // BSTR: the save-slot sub-folder name
    ColourScale = 0x402714u,      // Single: colour component scale
    ColourBias = 0x407C30u,       // Double: 2^31 bias of the colour packing
    StringSlot = 0x401234u,       // import slot of String(n, character)
    // Class descriptors for __vbaNew2.
    GlobalClass = 0x40E99Cu,      // VB.Global
    SetupFormClass = 0x40A7E8u,   // the options window
    KeyRelayFormClass = 0x4092E0u,  // the key-relay form of full-screen mode
    DirectX7Class = 0x410894u,    // the DirectX7 root object
    // Record descriptors passed to Erase and __vbaRecAssign.
    SpriteSetDescriptor = 0x40CD80u,
    ObjectTypeDescriptor = 0x40CD54u,  // rec::ObjectTypeRecord
    ScriptDescriptor = 0x40CD18u,
    EffectDefDescriptor = 0x40CFE8u,
    PlayerDescriptor = 0x40DB2Cu,  // rec::PlayerRecord
    // Pieces of game log lines.
    MusicRestartLog = 0x4128B0u,  // BSTR: after the music file in the line of a failed restart of the music
    // The DirectInput module.
    KeyboardGuid = 0x42A750u,     // BSTR: identifier of the system keyboard device
    DeadZonePropName = 0x41CA30u,  // BSTR: property name of the axis dead zone
    SaturationPropName = 0x41C664u,  // BSTR: property name of the axis saturation
    RangePropName = 0x41CE20u,    // BSTR: property name of the axis range
    // Key names: the parts of every joystick input's name.
    JoyNamePrefix = 0x428768u,    // BSTR: first part (also the name of key code 36)
    JoyLeftName = 0x41E33Cu,      // BSTR: joystick direction names
    JoyUpName = 0x421E44u,
    JoyRightName = 0x41E524u,
    JoyDownName = 0x41DD74u,
    JoyButtonInfix = 0x41D3D8u,   // BSTR: between the joystick number and the button number
    JoyButtonSuffix = 0x40FDA4u,  // BSTR: after the button number
    // Import slots of the force-feedback effect-type test's Variant operations.
    EffectTestSlotA = 0x4012E8u,
    EffectTestSlotB = 0x4011CCu,
    EffectTestSlotC = 0x4012B8u,
};
}  // namespace lit
