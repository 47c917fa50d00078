// The factories of the group handlers that the handler table names (gui/params/pgtable.cpp).
// Each family declares its own under its heading, in the order of its groups:
//     std::unique_ptr<PG_HANDLER> NewCutterHandler();
#pragma once

#include <memory>

#include "gui/params/pg.h"

// The tool groups: G_CUTTER, G_CUTTERX_POSTPROCESSOR, G_CUTTERX_GENERAL, G_FEEDRATES,
//   G_REFERENCE_CUTTER.
std::unique_ptr<PG_HANDLER> NewCutterHandler();
std::unique_ptr<PG_HANDLER> NewCutterxPostprocessorHandler();
std::unique_ptr<PG_HANDLER> NewCutterxGeneralHandler();
std::unique_ptr<PG_HANDLER> NewFeedratesHandler();
std::unique_ptr<PG_HANDLER> NewReferenceCutterHandler();

// The toolpath identity and type groups: G_TOOLPATH_DETAILS, G_TOOLPATH_TYPE, G_TOOLPATH_MORE,
//   G_MACHINING_PARAMETERS, G_ADVANCED, G_COMPOSITE_TOOLPATH, G_INVERT_TOOLPATH, G_STOCK_MODEL.
std::unique_ptr<PG_HANDLER> NewToolpathDetailsHandler();
std::unique_ptr<PG_HANDLER> NewToolpathTypeHandler();
std::unique_ptr<PG_HANDLER> NewToolpathMoreHandler();
std::unique_ptr<PG_HANDLER> NewMachiningParametersHandler();
std::unique_ptr<PG_HANDLER> NewAdvancedHandler();
std::unique_ptr<PG_HANDLER> NewCompositeToolpathHandler();
std::unique_ptr<PG_HANDLER> NewInvertToolpathHandler();
std::unique_ptr<PG_HANDLER> NewStockModelHandler();

// The tolerance groups and automatic stepover: G_TOLERANCES, G_TOLERANCE_EXTRA, G_INCREMENTS.
std::unique_ptr<PG_HANDLER> NewTolerancesHandler();
std::unique_ptr<PG_HANDLER> NewToleranceExtraHandler();
std::unique_ptr<PG_HANDLER> NewIncrementsHandler();

// The Z-step groups: G_Z_STEP, G_Z_STEP_DETAILS, G_CURVE_Z_MOVEMENT.
std::unique_ptr<PG_HANDLER> NewZStepHandler();
std::unique_ptr<PG_HANDLER> NewZStepDetailsHandler();
std::unique_ptr<PG_HANDLER> NewCurveZMovementHandler();

// The link groups: G_DISTANCES, G_LEADINS_LEADOUTS, G_RAMP_CONSTRAINTS, G_APPROACH, G_RETRACT,
//   G_CUT_LINK.
std::unique_ptr<PG_HANDLER> NewDistancesHandler();
std::unique_ptr<PG_HANDLER> NewLeadinsLeadoutsHandler();
std::unique_ptr<PG_HANDLER> NewRampConstraintsHandler();
std::unique_ptr<PG_HANDLER> NewApproachHandler();
std::unique_ptr<PG_HANDLER> NewRetractHandler();
std::unique_ptr<PG_HANDLER> NewCutLinkHandler();

// The machining zone, view and boundary curve groups: G_MACHINING_ZONE, G_BOUNDARY_CURVE,
//   G_VIEW_DETAILS (gui/params/machzone.h).
std::unique_ptr<PG_HANDLER> NewMachiningZoneHandler();
std::unique_ptr<PG_HANDLER> NewBoundaryCurveHandler();
std::unique_ptr<PG_HANDLER> NewViewDetailsHandler();

// The curve and entry-point groups: G_DRIVE_CURVE, G_DRIVE_CURVE_2, G_BETWEEN_CURVES,
//   G_ENTRY_POINTS, G_ENTRY_POINTS_EDIT, G_CURVE_TO_MACHINE, G_CURVE_OR_ENTRY_PTS,
//   G_CURVE_MACH_OPTIONS.
std::unique_ptr<PG_HANDLER> NewDriveCurveHandler();
std::unique_ptr<PG_HANDLER> NewDriveCurve2Handler();
std::unique_ptr<PG_HANDLER> NewBetweenCurvesHandler();
std::unique_ptr<PG_HANDLER> NewEntryPointsHandler();
std::unique_ptr<PG_HANDLER> NewEntryPointsEditHandler();
std::unique_ptr<PG_HANDLER> NewCurveToMachineHandler();
std::unique_ptr<PG_HANDLER> NewCurveOrEntryPtsHandler();
std::unique_ptr<PG_HANDLER> NewCurveMachOptionsHandler();

// The minimum Z group: G_MINIMUM_Z.
std::unique_ptr<PG_HANDLER> NewMinimumZHandler();

// The hole-making groups: G_PECK_LENGTHS, G_BORING, G_TAPPING_DIRECTION, G_TAPPING_METHOD,
//   G_BORE_START_FINISH, G_DRILL_START_Z, G_BORE_CYCLE, G_BORE_CYCLE_DETAILS,
//   G_BORE_ROUGH_ENTRY_PTS, G_BORE_ROUGH_PHASE.
std::unique_ptr<PG_HANDLER> NewPeckLengthsHandler();
std::unique_ptr<PG_HANDLER> NewBoringHandler();
std::unique_ptr<PG_HANDLER> NewTappingDirectionHandler();
std::unique_ptr<PG_HANDLER> NewTappingMethodHandler();
std::unique_ptr<PG_HANDLER> NewBoreStartFinishHandler();
std::unique_ptr<PG_HANDLER> NewDrillStartZHandler();
std::unique_ptr<PG_HANDLER> NewBoreCycleHandler();
std::unique_ptr<PG_HANDLER> NewBoreCycleDetailsHandler();
std::unique_ptr<PG_HANDLER> NewBoreRoughEntryPtsHandler();
std::unique_ptr<PG_HANDLER> NewBoreRoughPhaseHandler();

// The direction, order and start-point groups: G_PERP_OR_PAR_DETAILS, G_MACHINING_DIRECTION,
//   G_MACHINING_ORDER, G_MACHINING_ORDER_DETAILS, G_START_POINT, G_SPIRAL_RADIAL,
//   G_SPIRAL_RADIAL_DETAILS, G_CENTRE_PASS.
std::unique_ptr<PG_HANDLER> NewPerpOrParDetailsHandler();
std::unique_ptr<PG_HANDLER> NewMachiningDirectionHandler();
std::unique_ptr<PG_HANDLER> NewMachiningOrderHandler();
std::unique_ptr<PG_HANDLER> NewMachiningOrderDetailsHandler();
std::unique_ptr<PG_HANDLER> NewStartPointHandler();
std::unique_ptr<PG_HANDLER> NewSpiralRadialHandler();
std::unique_ptr<PG_HANDLER> NewSpiralRadialDetailsHandler();
std::unique_ptr<PG_HANDLER> NewCentrePassHandler();

// The slope, milling-cycle and machining-method groups: G_MACHINING_METHOD, G_MILLING_CYCLE,
//   G_LHF_MILLING_CYCLE, G_LHF_STOCK, G_LHF_STOCK_DETAILS, G_HILO_SLOPE, G_SLOPE_LIMIT,
//   G_OPZ_SLOPE, G_C3D_MACHINING_METHOD.
std::unique_ptr<PG_HANDLER> NewMachiningMethodHandler();
std::unique_ptr<PG_HANDLER> NewMillingCycleHandler();
std::unique_ptr<PG_HANDLER> NewLhfMillingCycleHandler();
std::unique_ptr<PG_HANDLER> NewLhfStockHandler();
std::unique_ptr<PG_HANDLER> NewLhfStockDetailsHandler();
std::unique_ptr<PG_HANDLER> NewHiloSlopeHandler();
std::unique_ptr<PG_HANDLER> NewSlopeLimitHandler();
std::unique_ptr<PG_HANDLER> NewOpzSlopeHandler();
std::unique_ptr<PG_HANDLER> NewC3dMachiningMethodHandler();

// The 3D contour, high-speed and flats groups: G_C3D_METHODS, G_C3D_HI_LO, G_C3D_HI_LO_OPTIONS,
//   G_HSM_ISLAND_METHOD, G_HSM_ROUGH_990, G_FLATS_OPTIONS, G_FLATS_AREAS, G_FLATS_ALLOWANCES.
std::unique_ptr<PG_HANDLER> NewC3dMethodsHandler();
std::unique_ptr<PG_HANDLER> NewC3dHiLoHandler();
std::unique_ptr<PG_HANDLER> NewC3dHiLoOptionsHandler();
std::unique_ptr<PG_HANDLER> NewHsmIslandMethodHandler();
std::unique_ptr<PG_HANDLER> NewHsmRough990Handler();
std::unique_ptr<PG_HANDLER> NewFlatsOptionsHandler();
std::unique_ptr<PG_HANDLER> NewFlatsAreasHandler();
std::unique_ptr<PG_HANDLER> NewFlatsAllowancesHandler();

// The roughing and remachining groups: G_REMACHINE, G_POCKET_WIDTH_DEPTH, G_POCKET_WIDTH,
//   G_EBC_STOCK, G_EBC_MIN_POCKET, G_ROUGH_REMACHINE, G_EDGE_DISTANCE, G_MACHINE_WIDTH,
//   G_REM_OPTIONS, G_RPO_COMPOSITE_DETAILS, G_RPZ_OPTIMISE, G_RPZ_OPTIMISE_DETAILS, G_EBC_JET.
std::unique_ptr<PG_HANDLER> NewRemachineHandler();
std::unique_ptr<PG_HANDLER> NewPocketWidthDepthHandler();
std::unique_ptr<PG_HANDLER> NewPocketWidthHandler();
std::unique_ptr<PG_HANDLER> NewEbcStockHandler();
std::unique_ptr<PG_HANDLER> NewEbcMinPocketHandler();
std::unique_ptr<PG_HANDLER> NewRoughRemachineHandler();
std::unique_ptr<PG_HANDLER> NewEdgeDistanceHandler();
std::unique_ptr<PG_HANDLER> NewMachineWidthHandler();
std::unique_ptr<PG_HANDLER> NewRemOptionsHandler();
std::unique_ptr<PG_HANDLER> NewRpoCompositeDetailsHandler();
std::unique_ptr<PG_HANDLER> NewRpzOptimiseHandler();
std::unique_ptr<PG_HANDLER> NewRpzOptimiseDetailsHandler();
std::unique_ptr<PG_HANDLER> NewEbcJetHandler();
