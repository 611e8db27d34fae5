/*
  Demo data of the Corvane storage database: four suppliers (one switched
  off), publishers with synonyms, discounts, a few well-known books and a
  generated catalogue. The generator is deterministic (a fixed linear
  congruential sequence), so every build gets the same rows; the
  declaration of N in the generator block sets its size.
*/

INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, LABEL, PHONE, PHONE2, EMAIL, LAST_UPDATE, DISCOUNT, STATUS, SUPPLIER_TYPE)
  VALUES (1, 101, 'Книжный двор', 'ООО Книжный двор', '4951234567', NULL, 'sale@dvor.example', '2024-03-01 10:00:00', 5, 1, 2);
INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, LABEL, PHONE, PHONE2, EMAIL, LAST_UPDATE, DISCOUNT, STATUS, SUPPLIER_TYPE)
  VALUES (2, 102, 'Либра', 'АО Либра', '8125550101', '8125550102', 'opt@libra.example', '2024-03-02 11:30:00', 3, 1, 2);
INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, LABEL, PHONE, PHONE2, EMAIL, LAST_UPDATE, DISCOUNT, STATUS, SUPPLIER_TYPE)
  VALUES (3, 103, 'Город книг', 'ООО Город книг', '3432223344', NULL, 'info@gorod.example', '2024-03-03 09:15:00', 0, 1, 2);
INSERT INTO SUPPLIERS (ID, ALT_ID, NAME, LABEL, PHONE, PHONE2, EMAIL, LAST_UPDATE, DISCOUNT, STATUS, SUPPLIER_TYPE)
  VALUES (4, 104, 'Старый склад', 'ИП Складов', '3833334455', NULL, NULL, '2023-11-20 08:00:00', 0, 0, 2);
ALTER SEQUENCE GEN_SUPPLIERS_ID RESTART WITH 4;

INSERT INTO PUBLISHERS (ID, NAME) VALUES (1, 'Эксмо');
INSERT INTO PUBLISHERS (ID, NAME) VALUES (2, 'АСТ');
INSERT INTO PUBLISHERS (ID, NAME) VALUES (3, 'Азбука');
INSERT INTO PUBLISHERS (ID, NAME) VALUES (4, 'Росмэн');
INSERT INTO PUBLISHERS (ID, NAME) VALUES (5, 'Просвещение');
INSERT INTO PUBLISHERS (ID, NAME) VALUES (6, 'Питер');
ALTER SEQUENCE GEN_PUBLISHERS_ID RESTART WITH 6;

INSERT INTO PUB_SYN (PUBLISHER_ID, SYNONYM) VALUES (1, 'ЭКСМО-Пресс');
INSERT INTO PUB_SYN (PUBLISHER_ID, SYNONYM) VALUES (1, 'Эксмо-Медиа');
INSERT INTO PUB_SYN (PUBLISHER_ID, SYNONYM) VALUES (2, 'АСТ-Пресс');
INSERT INTO PUB_SYN (PUBLISHER_ID, SYNONYM) VALUES (3, 'Азбука-Аттикус');
INSERT INTO PUB_SYN (PUBLISHER_ID, SYNONYM) VALUES (6, 'Издательский дом Питер');

INSERT INTO DISCOUNTS (SUPPLIER_ID, PUBLISHER_ID, DISCOUNT) VALUES (1, 1, 10);
INSERT INTO DISCOUNTS (SUPPLIER_ID, PUBLISHER_ID, DISCOUNT) VALUES (1, 2, 7.5);
INSERT INTO DISCOUNTS (SUPPLIER_ID, PUBLISHER_ID, DISCOUNT) VALUES (2, 3, 12);
INSERT INTO DISCOUNTS (SUPPLIER_ID, PUBLISHER_ID, DISCOUNT) VALUES (3, 6, 5);

/* Books the sample wanted list (testdata/corvane_order.xls) asks for. */
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (1, 1, 'Война и мир. Том 1', 'Толстой Л.Н.', 'Эксмо', 2019, 'твердая', 450, '978-5-699-12014-7', 'KD-1', 12, '2024-03-01 10:00:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (2, 1, 'Война и мир, т.1', 'Л. Толстой', 'ЭКСМО-Пресс', 2019, 'твердая', 430, '9785699120147', 'LB-1', 3, '2024-03-02 11:30:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (4, 1, 'Война и мир. Том 1', 'Толстой Л.Н.', 'Эксмо', 2019, 'твердая', 300, '978-5-699-12014-7', 'SS-1', 1, '2023-11-20 08:00:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (2, 2, 'Мастер и Маргарита', 'Булгаков М.А.', 'АСТ-Пресс', 2020, 'мягкая', 350, '978-5-17-090000-1', 'LB-2', 8, '2024-03-02 11:30:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (3, 1, 'Преступление и наказание', 'Достоевский Ф.М.', 'Азбука', 2018, 'твердая', 280, '978-5-389-00001-2', 'GK-1', 5, '2024-03-03 09:15:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (1, 2, 'Евгений Онегин', 'Пушкин А.С.', 'Эксмо', 2021, 'мягкая', 200, '978-5-04-100000-3', 'KD-2', 20, '2024-03-01 10:00:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (3, 2, 'Программирование на C++. Принципы и практика', 'Страуструп Б.', 'Питер', 2022, 'твердая', 1500, '978-5-4461-1234-5', 'GK-2', 2, '2024-03-03 09:15:00');
INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
  VALUES (1, 3, 'Анна Каренина', 'Толстой Л.Н.', 'Эксмо', 2017, 'твердая', 390, '978-5-699-00003-3', 'KD-3', 7, '2024-03-01 10:00:00');

COMMIT;

/* The generated catalogue: titles of two to five words, a fifth of them
   common Russian words and the rest made of syllables, authors with made-up
   surnames, the publishers (some written as synonyms), prices and ISBNs. */
SET TERM ^ ;
EXECUTE BLOCK AS
DECLARE N INTEGER = 3000;
DECLARE SYL VARCHAR(120) = 'бавегидокуламенопурасетифохуцашежакомилепосутырезанигобовалу';
DECLARE COMMON VARCHAR(400) = 'история россии книга сказки тайна война жизнь большая энциклопедия детям море город новая старая путь время люди остров золото дорога ';
DECLARE PUBS VARCHAR(200) = 'Эксмо,АСТ,Азбука,Росмэн,Просвещение,Питер,ЭКСМО-Пресс,АСТ-Пресс,Дрофа,Махаон,';
DECLARE SUFFIXES VARCHAR(40) = 'ов,ин,ский,ева,енко,';
DECLARE X BIGINT = 20240301;
DECLARE I INTEGER = 0;
DECLARE W INTEGER;
DECLARE WC INTEGER;
DECLARE S INTEGER;
DECLARE SC INTEGER;
DECLARE K INTEGER;
DECLARE P INTEGER;
DECLARE Q INTEGER;
DECLARE TITLE VARCHAR(512);
DECLARE WORD VARCHAR(64);
DECLARE AUTHOR VARCHAR(256);
DECLARE PUB VARCHAR(128);
BEGIN
  WHILE (I < N) DO
  BEGIN
    I = I + 1;
    TITLE = '';
    X = MOD(X * 1103515245 + 12345, 2147483648);
    WC = 2 + MOD(X / 65536, 4);
    W = 0;
    WHILE (W < WC) DO
    BEGIN
      W = W + 1;
      X = MOD(X * 1103515245 + 12345, 2147483648);
      IF (MOD(X / 65536, 5) = 0) THEN
      BEGIN
        /* the K-th word of the common list */
        K = MOD(X / 1024, 20);
        P = 1;
        WHILE (K > 0) DO
        BEGIN
          P = POSITION(' ', COMMON, P) + 1;
          K = K - 1;
        END
        Q = POSITION(' ', COMMON, P);
        WORD = SUBSTRING(COMMON FROM P FOR Q - P);
      END
      ELSE
      BEGIN
        WORD = '';
        SC = 2 + MOD(X / 8, 3);
        S = 0;
        WHILE (S < SC) DO
        BEGIN
          S = S + 1;
          X = MOD(X * 1103515245 + 12345, 2147483648);
          WORD = WORD || SUBSTRING(SYL FROM 1 + 2 * MOD(X / 65536, 30) FOR 2);
        END
      END
      IF (W = 1) THEN WORD = UPPER(LEFT(WORD, 1)) || SUBSTRING(WORD FROM 2);
      /* IIF of '' and ' ' is CHAR(1): the empty branch would come back as a blank */
      IF (W > 1) THEN TITLE = TITLE || ' ';
      TITLE = TITLE || WORD;
    END

    X = MOD(X * 1103515245 + 12345, 2147483648);
    AUTHOR = UPPER(SUBSTRING(SYL FROM 1 + 2 * MOD(X / 65536, 30) FOR 1))
             || SUBSTRING(SYL FROM 2 + 2 * MOD(X / 65536, 30) FOR 1);
    X = MOD(X * 1103515245 + 12345, 2147483648);
    AUTHOR = AUTHOR || SUBSTRING(SYL FROM 1 + 2 * MOD(X / 65536, 30) FOR 2);
    X = MOD(X * 1103515245 + 12345, 2147483648);
    AUTHOR = AUTHOR || SUBSTRING(SYL FROM 1 + 2 * MOD(X / 65536, 30) FOR 2);
    K = MOD(X / 256, 5);
    P = 1;
    WHILE (K > 0) DO
    BEGIN
      P = POSITION(',', SUFFIXES, P) + 1;
      K = K - 1;
    END
    AUTHOR = AUTHOR || SUBSTRING(SUFFIXES FROM P FOR POSITION(',', SUFFIXES, P) - P)
             || ' ' || UPPER(SUBSTRING(SYL FROM 1 + 2 * MOD(X / 16, 30) FOR 1)) || '.';

    X = MOD(X * 1103515245 + 12345, 2147483648);
    K = MOD(X / 65536, 10);
    P = 1;
    WHILE (K > 0) DO
    BEGIN
      P = POSITION(',', PUBS, P) + 1;
      K = K - 1;
    END
    PUB = SUBSTRING(PUBS FROM P FOR POSITION(',', PUBS, P) - P);

    X = MOD(X * 1103515245 + 12345, 2147483648);
    INSERT INTO ITEMS (SUPPLIER_ID, ALT_ID, TITLE, AUTHOR, PUBLISHER, RYEAR, COVER, PRICE, ISBN, CODE, NUM, ACTUAL_TIME)
      VALUES (1 + MOD(:I, 4), 1000 + :I, :TITLE, :AUTHOR, :PUB, 1990 + MOD(:X / 65536, 35),
              IIF(MOD(:X, 2) = 0, 'твердая', 'мягкая'), 100 + MOD(:X / 16, 1900) + MOD(:X, 2) * 0.5,
              '978-5-9' || LPAD(:I, 7, '0') || '-' || MOD(:I, 10), 'G-' || :I, MOD(:X / 4096, 50),
              DATEADD(-MOD(:X / 512, 90) DAY TO TIMESTAMP '2024-03-01 00:00:00'));
  END
END^
SET TERM ; ^

COMMIT;
