-- The stock ledger keeps one index besides its key, on (shop, date): a clearing's movements go
-- to the end of the shop's range instead of into every leaf page of an index ordered by item
-- and shipment, so a save costs the same with a long history as with none. The index on
-- (transtype, refid) was read by no statement.
DROP INDEX ix_ShopStockLedger_ref;
DROP INDEX ix_ShopStockLedger_stock;
CREATE INDEX ix_ShopStockLedger_shopdate ON ShopStockLedger (shopid, transdate);

-- The write-offs a clearing held before an edit rewrote its detail rows. Rows live only inside
-- the edit's transaction (spEditShopDamageClearing "O" writes them, "N" removes them), so the
-- table is not logged.
CREATE UNLOGGED TABLE ShopDamageClearingPrior (
    clearingid      integer NOT NULL,
    shopid          integer NOT NULL,
    itemid          integer NOT NULL,
    shipmentid      integer NOT NULL,
    writeoffqty     numeric(18,3) NOT NULL,
    PRIMARY KEY (clearingid, shopid, itemid, shipmentid)
);

-- spEditShopDamageClearing(clearingId, shopId, step): an edit of a saved clearing moves the
-- stock once, by the difference between what it wrote off before and what it writes off now.
--   "O" (old): keeps the clearing's detail rows as they are, before the edit deletes them;
--       moves no stock.
--   "N" (net): after the edit wrote the new detail rows, gives each item and shipment whose
--       write-off changed the old write-off less the new one (rows gone count as a new
--       write-off of 0, new rows as an old one of 0), records one movement per changed row in
--       ShopStockLedger (transtype 'DMGEDT', refid = the clearing id, dated with the
--       clearing's date) and forgets the kept rows. A change that would leave the bad stock
--       below zero, or a write-off without a stock row, is refused and nothing of the call
--       stays. Rows are locked in item and shipment order, as spUpdateshopDamageClearing does.
-- Answers 0.
CREATE FUNCTION spEditShopDamageClearing(p_clearingid text, p_shopid text, p_step text) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    procedure_name CONSTANT text := 'spEditShopDamageClearing';
    clearing integer := dmg_whole_number(procedure_name, 'clearing id', p_clearingid);
    shop integer := dmg_whole_number(procedure_name, 'shop id', p_shopid);
    step text := upper(btrim(coalesce(p_step, '')));
    movement_date timestamp;
    moving record;
    after numeric;
BEGIN
    IF step NOT IN ('O', 'N') THEN
        RAISE EXCEPTION '%: the step ''%'' is unknown; "O" keeps the old rows, "N" moves the difference.',
            procedure_name, p_step;
    END IF;
    IF step = 'O' THEN
        DELETE FROM ShopDamageClearingPrior WHERE clearingid = clearing AND shopid = shop;
        INSERT INTO ShopDamageClearingPrior (clearingid, shopid, itemid, shipmentid, writeoffqty)
            SELECT dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, dcdwriteoffqty
            FROM LOsShopDamageClearingDetails WHERE dcdclearingid = clearing AND dcdshopid = shop;
        RETURN 0;
    END IF;
    SELECT dchclearingdate INTO movement_date FROM LOsShopDamageClearingHeader
        WHERE dchclearingid = clearing AND dchshopid = shop;
    movement_date := coalesce(movement_date, dmg_getdate());
    FOR moving IN
        SELECT k.itemid, k.shipmentid, sum(k.qty) AS change FROM (
            SELECT itemid, shipmentid, writeoffqty AS qty FROM ShopDamageClearingPrior
                WHERE clearingid = clearing AND shopid = shop
            UNION ALL
            SELECT dcditemid, dcdShipmentID, -dcdwriteoffqty FROM LOsShopDamageClearingDetails
                WHERE dcdclearingid = clearing AND dcdshopid = shop) k
        GROUP BY k.itemid, k.shipmentid
        HAVING abs(sum(k.qty)) >= 0.0005
        ORDER BY k.itemid, k.shipmentid
    LOOP
        UPDATE ShopStock SET badstock = badstock + moving.change
            WHERE shopid = shop AND itemid = moving.itemid AND shipmentid = moving.shipmentid
            RETURNING badstock INTO after;
        IF NOT FOUND THEN
            IF moving.change < 0 THEN
                RAISE EXCEPTION '%: clearing % cannot write off % of item %, shipment % in shop %: the bad stock is 0.000 (no stock row).',
                    procedure_name, clearing, -moving.change, moving.itemid, moving.shipmentid, shop;
            END IF;
            INSERT INTO ShopStock (shopid, itemid, shipmentid, goodstock, badstock)
                VALUES (shop, moving.itemid, moving.shipmentid, 0, moving.change)
                ON CONFLICT (shopid, itemid, shipmentid) DO UPDATE SET badstock = ShopStock.badstock + EXCLUDED.badstock;
        ELSIF after < 0 THEN
            RAISE EXCEPTION '%: clearing % cannot % % of item %, shipment % in shop %: the bad stock is %.',
                procedure_name, clearing, CASE WHEN moving.change < 0 THEN 'write off' ELSE 'put back' END,
                abs(moving.change), moving.itemid, moving.shipmentid, shop, after - moving.change;
        END IF;
        INSERT INTO ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, goodqty, badqty)
            VALUES (shop, moving.itemid, moving.shipmentid, movement_date, 'DMGEDT', clearing, 0, moving.change);
    END LOOP;
    DELETE FROM ShopDamageClearingPrior WHERE clearingid = clearing AND shopid = shop;
    RETURN 0;
END $$;

-- spcheckshopdamageclearingstock(dateText "yyyy/mm/dd", shopId, clearingId): the stock check
-- of spupdateshopstock for every detail row of the clearing at once. Answers 1 when the bad
-- stock of any item and shipment of the clearing, replayed through the ledger from that date
-- on, goes below zero at some point; 0 when none does; -1 when the clearing has no detail
-- rows in that shop.
CREATE FUNCTION spcheckshopdamageclearingstock(p_date text, p_shopid text, p_clearingid text) RETURNS integer
LANGUAGE plpgsql STABLE AS $$
DECLARE
    procedure_name CONSTANT text := 'spcheckshopdamageclearingstock';
    shop integer := dmg_whole_number(procedure_name, 'shop id', p_shopid);
    clearing integer := dmg_whole_number(procedure_name, 'clearing id', p_clearingid);
    from_date date;
BEGIN
    BEGIN
        IF btrim(p_date) !~ '^[0-9]{4}/[0-9]{2}/[0-9]{2}$' THEN
            RAISE EXCEPTION 'malformed';
        END IF;
        from_date := to_date(btrim(p_date), 'YYYY/MM/DD');
        IF to_char(from_date, 'YYYY/MM/DD') <> btrim(p_date) THEN
            RAISE EXCEPTION 'impossible';
        END IF;
    EXCEPTION WHEN OTHERS THEN
        RAISE EXCEPTION '%: the date ''%'' is not a date of the form yyyy/mm/dd.', procedure_name, p_date;
    END;
    IF NOT EXISTS (SELECT 1 FROM LOsShopDamageClearingDetails WHERE dcdclearingid = clearing AND dcdshopid = shop) THEN
        RETURN -1;
    END IF;
    -- The balance before the date is the stock now less every movement since; it and the
    -- balance after each later movement must stay at zero or above.
    IF EXISTS (
        WITH moves AS (
            SELECT l.itemid, l.shipmentid, l.badqty,
                   sum(l.badqty) OVER (PARTITION BY l.itemid, l.shipmentid ORDER BY l.transdate, l.ledgerid) AS running
            FROM ShopStockLedger l
            WHERE l.shopid = shop AND l.transdate >= from_date
              AND EXISTS (SELECT 1 FROM LOsShopDamageClearingDetails d
                          WHERE d.dcdclearingid = clearing AND d.dcdshopid = shop
                            AND d.dcditemid = l.itemid AND d.dcdShipmentID = l.shipmentid)),
        later AS (
            SELECT itemid, shipmentid, sum(badqty) AS total, min(running) AS lowest FROM moves
            GROUP BY itemid, shipmentid)
        SELECT 1 FROM LOsShopDamageClearingDetails d
            LEFT JOIN ShopStock s ON s.shopid = d.dcdshopid AND s.itemid = d.dcditemid AND s.shipmentid = d.dcdShipmentID
            LEFT JOIN later m ON m.itemid = d.dcditemid AND m.shipmentid = d.dcdShipmentID
        WHERE d.dcdclearingid = clearing AND d.dcdshopid = shop
          AND coalesce(s.badstock, 0) - coalesce(m.total, 0) + least(0, coalesce(m.lowest, 0)) < -0.0005) THEN
        RETURN 1;
    END IF;
    RETURN 0;
END $$;
