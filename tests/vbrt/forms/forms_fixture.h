// Shared fixture of the form, control and object-creation tests: a fresh
// machine with every table of these modules forgotten.
#pragma once
#include "kit/kit.h"
#include "kit/vbimage.h"
#include "vbrt/app.h"
#include "vbrt/controls.h"
#include "vbrt/forms.h"
#include "vbrt/picture.h"
#include "vbrt/vbglobal.h"
#include "vbrt/vbobject.h"
#include "vbrt/vbtimer.h"
#include "dx7/dx7.h"
#include "dx7/ddraw.h"

class FormsTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        forms_reset_for_tests();
        controls_reset_for_tests();
        vbobject_reset_for_tests();
        vbglobal_reset_for_tests();
        picture_reset_for_tests();
        vbtimer_reset_for_tests();
        app_reset_for_tests();
        dx7_reset_for_tests();
        dd_reset_for_tests();
    }
    void TearDown() override {
        g_running = 0;
        vbtimer_reset_for_tests();
        picture_reset_for_tests();
    }
    // The vtable word of an object at a byte offset.
    static uint32_t slot(uint32_t obj, uint32_t off) { return gm_rd32(gm_rd32(obj) + off); }
    // Calls an object's slot the COM way (object first); *removed as kit_call.
    static uint32_t call_slot(uint32_t obj, uint32_t off, std::vector<uint32_t> args, int* removed = nullptr) {
        args.insert(args.begin(), obj);
        return kit_call_v(slot(obj, off), args, removed);
    }
};
