#include "gui/params/pghandlers.h"

// The handler table: one row per group string id, looked up in this order, first match. A row
// whose factory is null answers through the default handler until its family lands; the comment
// names the family and the factory that goes in its place.
const PG_HANDLER_ROW* PG_HANDLER_TABLE() {
    static const PG_HANDLER_ROW rows[] = {
        {"G_TOOLPATH_DETAILS", NewToolpathDetailsHandler},  // 0 toolpath identity and type groups
        {"G_TOOLPATH_TYPE", NewToolpathTypeHandler},  // 1 toolpath identity and type groups
        {"G_TOOLPATH_MORE", NewToolpathMoreHandler},  // 2 toolpath identity and type groups
        {"G_MACHINING_ZONE", NewMachiningZoneHandler},  // 3 machining zone, view and boundary curve groups
        {"G_BOUNDARY_CURVE", NewBoundaryCurveHandler},  // 4 machining zone, view and boundary curve groups
        {"G_MINIMUM_Z", NewMinimumZHandler},  // 5 minimum Z group
        {"G_VIEW_DETAILS", NewViewDetailsHandler},  // 6 machining zone, view and boundary curve groups
        {"G_MACHINE_WINDOW", NewNullHandler},  // 7: served by G_MACHINING_ZONE
        {"G_MACHINE_VIEW", NewNullHandler},  // 8: served by G_MACHINING_ZONE
        {"G_CUTTER", NewCutterHandler},  // 9 tool groups
        {"G_CUTTERX_POSTPROCESSOR", NewCutterxPostprocessorHandler},  // 10 tool groups
        {"G_CUTTERX_GENERAL", NewCutterxGeneralHandler},  // 11 tool groups
        {"G_MACHINING_PARAMETERS", NewMachiningParametersHandler},  // 12 toolpath identity and type groups
        {"G_MACHINING_METHOD", NewMachiningMethodHandler},  // 13 slope, milling-cycle and machining-method groups
        {"G_MILLING_CYCLE", NewMillingCycleHandler},  // 14 slope, milling-cycle and machining-method groups
        {"G_PERP_OR_PAR_DETAILS", NewPerpOrParDetailsHandler},  // 15 direction, order and start-point groups
        {"G_MACHINING_DIRECTION", NewMachiningDirectionHandler},  // 16 direction, order and start-point groups
        {"G_ADVANCED", NewAdvancedHandler},  // 17 toolpath identity and type groups
        {"G_FEEDRATES", NewFeedratesHandler},  // 18 tool groups
        {"G_TOLERANCES", NewTolerancesHandler},  // 19 tolerance groups and automatic stepover
        {"G_TOLERANCE_EXTRA", NewToleranceExtraHandler},  // 20 tolerance groups and automatic stepover
        {"G_INCREMENTS", NewIncrementsHandler},  // 21 tolerance groups and automatic stepover
        {"G_Z_STEP", NewZStepHandler},  // 22 Z-step groups
        {"G_Z_STEP_DETAILS", NewZStepDetailsHandler},  // 23 Z-step groups
        {"G_CURVE_Z_MOVEMENT", NewCurveZMovementHandler},  // 24 Z-step groups
        {"G_DISTANCES", NewDistancesHandler},  // 25 link groups
        {"G_LEADINS_LEADOUTS", NewLeadinsLeadoutsHandler},  // 26 link groups
        {"G_RAMP_CONSTRAINTS", NewRampConstraintsHandler},  // 27 link groups
        {"G_APPROACH", NewApproachHandler},  // 28 link groups
        {"G_RETRACT", NewRetractHandler},  // 29 link groups
        {"G_REFERENCE_CUTTER", NewReferenceCutterHandler},  // 30 tool groups
        {"G_REMACHINE", NewRemachineHandler},  // 31 roughing and remachining groups
        {"G_MACHINING_ORDER", NewMachiningOrderHandler},  // 32 direction, order and start-point groups
        {"G_MACHINING_ORDER_DETAILS", NewMachiningOrderDetailsHandler},  // 33 direction, order and start-point groups
        {"G_LHF_MILLING_CYCLE", NewLhfMillingCycleHandler},  // 34 slope, milling-cycle and machining-method groups
        {"G_LHF_STOCK", NewLhfStockHandler},  // 35 slope, milling-cycle and machining-method groups
        {"G_LHF_STOCK_DETAILS", NewLhfStockDetailsHandler},  // 36 slope, milling-cycle and machining-method groups
        {"G_START_POINT", NewStartPointHandler},  // 37 direction, order and start-point groups
        {"G_POCKET_WIDTH_DEPTH", NewPocketWidthDepthHandler},  // 38 roughing and remachining groups
        {"G_POCKET_WIDTH", NewPocketWidthHandler},  // 39 roughing and remachining groups
        {"G_EBC_STOCK", NewEbcStockHandler},  // 40 roughing and remachining groups
        {"G_EBC_MIN_POCKET", NewEbcMinPocketHandler},  // 41 roughing and remachining groups
        {"G_ROUGH_REMACHINE", NewRoughRemachineHandler},  // 42 roughing and remachining groups
        {"G_HILO_SLOPE", NewHiloSlopeHandler},  // 43 slope, milling-cycle and machining-method groups
        {"G_EDGE_DISTANCE", NewEdgeDistanceHandler},  // 44 roughing and remachining groups
        {"G_MACHINE_WIDTH", NewMachineWidthHandler},  // 45 roughing and remachining groups
        {"G_CUT_LINK", NewCutLinkHandler},  // 46 link groups
        {"G_DRIVE_CURVE", NewDriveCurveHandler},  // 47 curve and entry-point groups
        {"G_DRIVE_CURVE_2", NewDriveCurve2Handler},  // 48 curve and entry-point groups
        {"G_BETWEEN_CURVES", NewBetweenCurvesHandler},  // 49 curve and entry-point groups
        {"G_SLOPE_LIMIT", NewSlopeLimitHandler},  // 50 slope, milling-cycle and machining-method groups
        {"G_OPZ_SLOPE", NewOpzSlopeHandler},  // 51 slope, milling-cycle and machining-method groups
        {"G_COMPOSITE_TOOLPATH", NewCompositeToolpathHandler},  // 52 toolpath identity and type groups
        {"G_REM_OPTIONS", NewRemOptionsHandler},  // 53 roughing and remachining groups
        {"G_RPO_COMPOSITE_DETAILS", NewRpoCompositeDetailsHandler},  // 54 roughing and remachining groups
        {"G_RPZ_OPTIMISE", NewRpzOptimiseHandler},  // 55 roughing and remachining groups
        {"G_RPZ_OPTIMISE_DETAILS", NewRpzOptimiseDetailsHandler},  // 56 roughing and remachining groups
        {"G_ENTRY_POINTS", NewEntryPointsHandler},  // 57 curve and entry-point groups
        {"G_ENTRY_POINTS_EDIT", NewEntryPointsEditHandler},  // 58 curve and entry-point groups
        {"G_C3D_METHODS", NewC3dMethodsHandler},  // 59 3D contour, high-speed and flats groups
        {"G_C3D_MACHINING_METHOD", NewC3dMachiningMethodHandler},  // 60 slope, milling-cycle and machining-method groups
        {"G_C3D_HI_LO", NewC3dHiLoHandler},  // 61 3D contour, high-speed and flats groups
        {"G_C3D_HI_LO_OPTIONS", NewC3dHiLoOptionsHandler},  // 62 3D contour, high-speed and flats groups
        {"G_INVERT_TOOLPATH", NewInvertToolpathHandler},  // 63 toolpath identity and type groups
        {"G_STOCK_MODEL", NewStockModelHandler},  // 64 toolpath identity and type groups
        {"G_PECK_LENGTHS", NewPeckLengthsHandler},  // 65 hole-making groups
        {"G_BORING", NewBoringHandler},  // 66 hole-making groups
        {"G_CURVE_TO_MACHINE", NewCurveToMachineHandler},  // 67 curve and entry-point groups
        {"G_SPIRAL_RADIAL", NewSpiralRadialHandler},  // 68 direction, order and start-point groups
        {"G_SPIRAL_RADIAL_DETAILS", NewSpiralRadialDetailsHandler},  // 69 direction, order and start-point groups
        {"G_CENTRE_PASS", NewCentrePassHandler},  // 70 direction, order and start-point groups
        {"G_CURVE_OR_ENTRY_PTS", NewCurveOrEntryPtsHandler},  // 71 curve and entry-point groups
        {"G_TAPPING_DIRECTION", NewTappingDirectionHandler},  // 72 hole-making groups
        {"G_TAPPING_METHOD", NewTappingMethodHandler},  // 73 hole-making groups
        {"G_BORE_START_FINISH", NewBoreStartFinishHandler},  // 74 hole-making groups
        {"G_DRILL_START_Z", NewDrillStartZHandler},  // 75 hole-making groups
        {"G_BORE_CYCLE", NewBoreCycleHandler},  // 76 hole-making groups
        {"G_BORE_CYCLE_DETAILS", NewBoreCycleDetailsHandler},  // 77 hole-making groups
        {"G_BORE_ROUGH_ENTRY_PTS", NewBoreRoughEntryPtsHandler},  // 78 hole-making groups
        {"G_BORE_ROUGH_PHASE", NewBoreRoughPhaseHandler},  // 79 hole-making groups
        {"G_HSM_ISLAND_METHOD", NewHsmIslandMethodHandler},  // 80 3D contour, high-speed and flats groups
        {"G_HSM_ROUGH_990", NewHsmRough990Handler},  // 81 3D contour, high-speed and flats groups
        {"G_EBC_JET", NewEbcJetHandler},  // 82 roughing and remachining groups
        {"G_FLATS_OPTIONS", NewFlatsOptionsHandler},  // 83 3D contour, high-speed and flats groups
        {"G_FLATS_AREAS", NewFlatsAreasHandler},  // 84 3D contour, high-speed and flats groups
        {"G_FLATS_ALLOWANCES", NewFlatsAllowancesHandler},  // 85 3D contour, high-speed and flats groups
        {"G_CURVE_MACH_OPTIONS", NewCurveMachOptionsHandler},  // 86 curve and entry-point groups
        {nullptr, nullptr},
    };
    static_assert(sizeof rows / sizeof rows[0] == kPgHandlerRows + 1, "87 rows and the end row");
    return rows;
}
