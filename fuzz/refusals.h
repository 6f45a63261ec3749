#pragma once
// What ends an operation over a bad file or text in the fuzz targets: the refusals that the engine,
// the data set and the settings file raise for it, which its callers catch (a range error for a
// record too long for the data set's buffers). Anything else thrown, and every crash, is a finding.

#include "dbf/base/engine_errors.h"
#include "platform/abort.h"
#include "platform/convert_error.h"
#include "platform/data/data_error.h"
#include "platform/io_error.h"

#include <stdexcept>

// Runs the action until its first refusal.
template <class Action>
void untilRefused(Action action) {
    try {
        action();
    } catch (const EDozidorError&) {
    } catch (const EDozidorEncryption&) {
    } catch (const EDozidorExpression&) {
    } catch (const EDatabaseError&) {
    } catch (const platform::ConvertError&) {
    } catch (const platform::InOutError&) {
    } catch (const EAbort&) {
    } catch (const std::range_error&) {
    }
}
