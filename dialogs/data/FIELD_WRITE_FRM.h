#pragma once

#include "Form.h"

// Not built yet: its command opens an empty window.
class FIELD_WRITE_FRM final : public Form {
public:
    explicit FIELD_WRITE_FRM(Services services);

private:
    void buildWindow(QDialog &window) override;
};
