#pragma once
// The owner of the first-run guide, told when the guide is to close.
class OperationGuideDelegate {
public:
    virtual ~OperationGuideDelegate() = default;
    virtual void closeOperationGuideView() = 0;
};
