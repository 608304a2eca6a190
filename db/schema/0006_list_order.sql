-- The browse window lists a shop's clearings in id order: "where dchshopid = ? and
-- dchclearingdate > ? order by dchclearingid". An index on (shop, id) that also holds the
-- columns the list shows is read in that order, each row filtered on its date inside the
-- index, so the list is neither sorted through a temporary b-tree nor looked up row by row in
-- the table.
CREATE INDEX ix_LOsShopDamageClearingHeader_shoplist
    ON LOsShopDamageClearingHeader (dchshopid, dchclearingid, dchclearingdate, dchclearingno, dchclearingdoneby,
                                    dchcancelled);
