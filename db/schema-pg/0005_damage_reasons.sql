-- Why stock was cleared and what it cost: the company's list of damage reasons, the reason
-- chosen for a whole clearing, and per clearing line its reason, note and the unit cost
-- frozen when the line was saved. The suite's clearing tables keep their columns; a line
-- without a row here has no reason given ("Not given"). dclreasonid is the line's own reason,
-- dclreasonapplied the one that applied when it was saved (its own, else the clearing's),
-- which the loss analysis groups by.

CREATE TABLE LOsDamageReason (
    companyid       integer NOT NULL,
    reasonid        integer NOT NULL,
    reasoncode      text NOT NULL COLLATE dmg_ci CHECK (length(reasoncode) BETWEEN 1 AND 10),
    reasontext      text NOT NULL COLLATE dmg_ci CHECK (length(reasontext) BETWEEN 1 AND 60),
    noterequired    integer NOT NULL DEFAULT 0 CHECK (noterequired IN (0, 1)),
    retired         integer NOT NULL DEFAULT 0 CHECK (retired IN (0, 1)),
    PRIMARY KEY (companyid, reasonid)
);
CREATE UNIQUE INDEX ux_LOsDamageReason_code ON LOsDamageReason (companyid, reasoncode);

-- A reason is retired, never deleted: clearings keep their labels.
CREATE FUNCTION dmg_reason_keep() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION 'A damage reason is retired, never deleted' USING ERRCODE = '23000';
END
$$;
CREATE TRIGGER tr_LOsDamageReason_keep BEFORE DELETE ON LOsDamageReason
    FOR EACH ROW EXECUTE FUNCTION dmg_reason_keep();

CREATE TABLE LOsShopDamageClearingReason (
    dcrclearingid   integer NOT NULL,
    dcrshopid       integer NOT NULL,
    dcrreasonid     integer,
    dcrnote         text COLLATE dmg_ci CHECK (length(dcrnote) <= 200),
    PRIMARY KEY (dcrclearingid, dcrshopid)
);

CREATE TABLE LOsShopDamageClearingLine (
    dclclearingid   integer NOT NULL,
    dclshopid       integer NOT NULL,
    dclitemid       integer NOT NULL,
    dclShipmentID   integer NOT NULL,
    dclreasonid     integer,
    dclreasonapplied integer,
    dclnote         text COLLATE dmg_ci CHECK (length(dclnote) <= 200),
    dclvaluedqty    numeric(18,3) NOT NULL DEFAULT 0,
    dclunitcost     numeric(18,6) NOT NULL DEFAULT 0,
    PRIMARY KEY (dclclearingid, dclshopid, dclitemid, dclShipmentID)
);

-- The analysis reads a shop's clearings by date and state.
CREATE INDEX ix_LOsShopDamageClearingHeader_datestate
    ON LOsShopDamageClearingHeader (dchclearingdate, dchshopid, dchcancelled);

-- Clearings saved before this step: their lines are valued at today's cost, once, and
-- carry no reason.
INSERT INTO LOsShopDamageClearingLine
    (dclclearingid, dclshopid, dclitemid, dclShipmentID, dclreasonid, dclreasonapplied, dclnote, dclvaluedqty,
     dclunitcost)
SELECT d.dcdclearingid, d.dcdshopid, d.dcditemid, d.dcdShipmentID, NULL, NULL, NULL, d.dcdwriteoffqty,
       round(coalesce(i.itemrate, 0) * (1 + coalesce(s.RevisedCostPricePercent, 0) / 100.0), 6)
FROM LOsShopDamageClearingDetails d
JOIN aItem i ON i.itemid = d.dcditemid
LEFT JOIN ashops s ON s.shopid = d.dcdshopid;
