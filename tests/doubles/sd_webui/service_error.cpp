/*
 * Builds the JSON body of an error answer; the status stays outside it.
 */
#include "service_error.h"

Json ServiceError::body() const
{
    return Json{{"error", error}, {"detail", detail}, {"body", ""}, {"errors", errors}};
}
