/*
 * Exercises the TDFeSSL facade: choosing a crypto library, loading certificates from PFX bytes, a
 * file, an address or a serial number, then hashing, signing and validating. Setting a source only
 * records it; reading a certificate property or asking for a signature loads it when needed. Most
 * certificate tests share the set built by C(), while those about expiry make their own with few
 * days left. The openssl command line serves as an independent check of signatures and encodings.
 * Errors are compared by message text through Msg, and the download tests use a shared local HTTPS
 * server.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "TestCerts.hpp"
#include "TestRestServer.hpp"
#include "TestSupport.hpp"
#include "VexaCertStore.hpp"
#include "VexaDFeOpenSSL.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaDFeWinCrypt.hpp"

namespace {
namespace QUORVANE_UNIDADE {

namespace fs = std::filesystem;
using namespace vexa;
using testsupport::MakeTestCert;
using testsupport::TestCert;
using testsupport::TestCertOptions;

namespace {

// Certificates shared by the tests of this file, made once.
struct Certs {
  // Holds the files that PfxFile and CertFile point to, so it has to live as long as the
  // certificates are in use.
  testsupport::TempDir dir;
  TestCert empresa;      // CN "EMPRESA TESTE:11222333000181", serial with a leading 00 byte
  TestCert semCNPJnoCN;  // CNPJ only in the SAN other name 2.16.76.1.3.3
  TestCert pessoa;       // CPF only in the SAN other name 2.16.76.1.3.1
  TestCert legado;       // PFX exported with RC2/3DES
  TestCert outra;        // another company, other password

  Certs() {
    TestCertOptions o;
    // The first byte, 8A, has its top bit set, so DER puts a 00 byte before it to keep the integer
    // positive. That is why the serial reads back as 008A0B0C0D.
    o.Serial = "0x8A0B0C0D";
    o.SubjectAltName = "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181";
    empresa = MakeTestCert(dir.path(), "empresa", o);

    TestCertOptions s;
    s.Subject = "/C=BR/O=ICP-Brasil/CN=EMPRESA SAN LTDA";
    s.SubjectAltName = "otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181";
    s.Serial = "0x0123";
    semCNPJnoCN = MakeTestCert(dir.path(), "san", s);

    TestCertOptions p;
    p.Subject = "/CN=FULANO DE TAL";
    // The CPF expected later, 52998224725, starts after the first eight digits, so the reader has
    // to cut it out of the longer value.
    p.SubjectAltName = "otherName:2.16.76.1.3.1;OCTETSTRING:0101199052998224725000000000000000000";
    pessoa = MakeTestCert(dir.path(), "pessoa", p);

    TestCertOptions l;
    l.Legacy = true;
    l.Serial = "0x4455";
    legado = MakeTestCert(dir.path(), "legado", l);

    TestCertOptions x;
    x.Subject = "/CN=OUTRA EMPRESA:11444777000161";
    // The differing password matters in the folder store test, where this file must stay closed to
    // "1234".
    x.Password = "outra";
    x.Serial = "0x7777";
    outra = MakeTestCert(dir.path(), "outra", x);
  }
};

// A function-local static is built on the first call, so a run limited to tests that need no
// certificate does not spend time making them.
Certs& C() {
  static Certs c;
  return c;
}

// Runs the callable and returns the message of the EVexaDFeException it throws, or "(no
// exception)" when it throws nothing, so a missing error shows up as a plain text mismatch.
constexpr auto Msg = &testsupport::MessageOf<EVexaDFeException>;

}  // namespace

// ---------------------------------------------------------------------------------------
// Name parsing

TEST(DadosCertificado, NamesDeriveHolderTaxNumberAndAuthority) {
  // The holder is the CN text before the colon and the number is what follows it. A CPF is
  // accepted in the CNPJ field too. The number ending in 00 has wrong check digits (the valid one
  // ends in 81), so CNPJ stays empty while the name is still taken.
  struct Caso {
    std::string subject, razao, cnpj;
  } casos[] = {
      {"CN=EMPRESA TESTE LTDA:11222333000181, OU=AR TESTE, O=ICP-Brasil, C=BR", "EMPRESA TESTE LTDA", "11222333000181"},
      {"C=BR, O=ICP-Brasil, CN=FULANO DE TAL:52998224725", "FULANO DE TAL", "52998224725"},
      {"CN=EMPRESA ERRADA:11222333000100, C=BR", "EMPRESA ERRADA", ""},
      {"CN=SEM NUMERO, C=BR", "SEM NUMERO", ""},
      {"O=Sem nome comum", "", ""},
  };
  for (const auto& c : casos) {
    TDadosCertificado d;
    d.SetSubjectName(c.subject);
    EXPECT_EQ(d.RazaoSocial, c.razao) << c.subject;
    EXPECT_EQ(d.CNPJ, c.cnpj) << c.subject;
  }
  // The authority comes from the issuer's CN wherever it stands in the name, with the trailing
  // "RFB v5" cut off. Without a CN the result is empty.
  EXPECT_EQ(GetCertificadoraFromIssuerName("CN=AC TESTE RFB v5, OU=Secretaria, O=ICP-Brasil"), "AC TESTE");
  EXPECT_EQ(GetCertificadoraFromIssuerName("C=BR, CN=AC SIMPLES, O=X"), "AC SIMPLES");
  EXPECT_EQ(GetCertificadoraFromIssuerName("O=X"), "");

  // The same subject again does not recompute the derived fields.
  TDadosCertificado d;
  d.SetSubjectName("CN=A:11222333000181");
  // A marker written straight into the field: if the repeated SetSubjectName parsed the name
  // again, it would be overwritten by the number.
  d.CNPJ = "mudado";
  d.SetSubjectName("CN=A:11222333000181");
  EXPECT_EQ(d.CNPJ, "mudado");
}

// ---------------------------------------------------------------------------------------
// Facade settings

TEST(DFeSSL, CertificateSourcesExcludeEachOther) {
  TDFeSSL ssl;
  ssl.SetArquivoPFX("/tmp/a.pfx");
  ssl.SetURLPFX("https://exemplo.invalid/cert.pfx");
  EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/a.pfx");  // the file is the download's local copy
  // The serial is stored without spaces and in upper case, and setting it clears both the file and
  // the address, which until here were allowed together.
  ssl.SetNumeroSerie(" 00 8a0b 0c0d ");
  EXPECT_EQ(ssl.NumeroSerie(), "008A0B0C0D");
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_EQ(ssl.URLPFX(), "");
  ssl.SetArquivoPFX("/tmp/b.pfx");
  EXPECT_EQ(ssl.NumeroSerie(), "");
  ssl.SetDadosPFX("bytes");
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_EQ(ssl.DadosPFX(), "bytes");
  ssl.SetNumeroSerie("");  // an empty source empties nothing
  EXPECT_EQ(ssl.DadosPFX(), "bytes");
}

TEST(DFeSSL, PasswordIsScrambledAndChangeUnloads) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetDadosPFX(C().empresa.PfxBytes);
  ssl.SetSenha("1234");
  EXPECT_EQ(ssl.Senha(), "1234");
  ssl.CarregarCertificado();
  ASSERT_TRUE(ssl.CertificadoLido());
  // The loaded state depends on the password's value, not on the setter being called: repeating
  // "1234" keeps the certificate, while "4321" drops it even before anything tries to open the PFX
  // with it.
  ssl.SetSenha("1234");  // same value: stays loaded
  EXPECT_TRUE(ssl.CertificadoLido());
  ssl.SetSenha("4321");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha(), "4321");
}

TEST(DFeSSL, UnsupportedLibrariesRaiseAndKeepTheWorker) {
  TDFeSSL ssl;
  // Starts from a supported library so that the refused switch has something to preserve; both the
  // setting and the worker object must still be the WinCrypt ones afterwards.
  ssl.SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(Msg([&] { ssl.SetSSLCryptLib(cryCapicom); }),
            "Suporte a libCapicom foi desativado por compilação {$DEFINE DFE_SEM_CAPICOM}");
  EXPECT_EQ(ssl.SSLCryptLib(), cryWinCrypt);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeWinCrypt");
  EXPECT_EQ(Msg([&] { ssl.SetSSLXmlSignLib(xsMsXml); }),
            "Suporte a \"xsMsXml\" foi desativado por compilação {$DEFINE DFE_SEM_MSXML}");
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsNone);
  // A refused choice does not block a later supported one.
  ssl.SetSSLCryptLib(cryOpenSSL);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
}

TEST(DFeSSL, BaseWorkerRefuses) {
  // No crypto library is chosen, so calls reach the base worker, whose messages carry the name of
  // the refused operation and of the class.
  TDFeSSL ssl;
  EXPECT_EQ(Msg([&] { ssl.CalcHash("abc", dgstSHA1); }), "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
  // Any non-empty bytes will do: they give the load a source, so it gets as far as the worker
  // instead of stopping at the error for a missing source.
  ssl.SetDadosPFX("x");
  EXPECT_EQ(Msg([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass");
  std::string erro;
  // The schema path is checked first, with separate messages for an empty path and for a file that
  // does not exist.
  EXPECT_EQ(Msg([&] { ssl.Validar("<a/>", "", erro); }), "Arquivo de Schema não especificado");
  EXPECT_EQ(Msg([&] { ssl.Validar("<a/>", "/nao/existe.xsd", erro); }),
            "Arquivo \r\n/nao/existe.xsd\r\nNão encontrado");
}

// ---------------------------------------------------------------------------------------
// Digests

TEST(DFeSSL, CalcHashOutputForms) {
  // Both workers must give identical results, so callers can switch libraries without changing
  // what they store or send.
  for (TSSLCryptLib lib : {cryWinCrypt, cryOpenSSL}) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(lib);
    // Upper-case hex is the default form. SHA-1 has 20 bytes, hence 40 hex digits here and 20
    // characters in the binary form; SHA-512 has 64 bytes, hence 128 digits.
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA1, outBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA1, outBinary).size(), 20u);
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA512).size(), 128u);
    EXPECT_EQ(ssl.CalcHash("abc", dgstSHA256),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_EQ(ssl.CalcHash("abc", dgstMD5), "900150983CD24FB0D6963F7D28E17F72");
    // Empty input raises an error, although a digest of zero bytes is defined.
    EXPECT_EQ(Msg([&] { ssl.CalcHash(std::string(), dgstSHA1); }), "Stream vazio");
    std::vector<std::string> lista{"a", "b"};
    // A list is hashed as its lines joined, with CR LF after each one, the last included. Leaving
    // out the final line break would give a different digest.
    EXPECT_EQ(ssl.CalcHash(lista, dgstSHA1), ssl.CalcHash(std::string("a\r\nb\r\n"), dgstSHA1));
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);  // read from position 0 whatever the current position
    EXPECT_EQ(ssl.CalcHash(&stream, dgstSHA1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
    // The cast picks the stream overload, as a bare nullptr does not say which one is meant.
    EXPECT_EQ(Msg([&] { ssl.CalcHash(static_cast<TStream*>(nullptr), dgstSHA1); }), "Stream inválido");
  }
  TDFeSSL win;
  win.SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(Msg([&] { win.CalcHash("abc", dgstRMD160); }), "Digest dgstRMD160 não suportado em TDFeWinCrypt");
  // This worker treats dgstSHA as another name for SHA-1.
  EXPECT_EQ(win.CalcHash("abc", dgstSHA), win.CalcHash("abc", dgstSHA1));
}

TEST(DFeSSL, ValidarHashComparesExactly) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  // ValidarHash is given the raw digest bytes here, not the hex form that CalcHash returns by
  // default.
  const std::string d = ssl.CalcHash("abc", dgstSHA1, outBinary);
  EXPECT_TRUE(ssl.ValidarHash("abc", dgstSHA1, d));
  // A digest hidden inside other bytes is not a match.
  EXPECT_FALSE(ssl.ValidarHash("abc", dgstSHA1, "xx" + d + "yy"));
  EXPECT_FALSE(ssl.ValidarHash("abd", dgstSHA1, d));
  // An empty expected hash raises an error, so a caller who forgot to supply one does not mistake
  // it for an ordinary mismatch.
  EXPECT_EQ(Msg([&] { ssl.ValidarHash("abc", dgstSHA1, ""); }), "Hash vazio");
}

TEST(DFeSSL, CalcHMACUsesA64ByteBlock) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  // RFC 2202 test case 1.
  EXPECT_EQ(ssl.CalcHash(ssl.CalcHMAC("Hi There", std::string(20, '\x0b'), dgstSHA1), dgstSHA1, outBinary).size(),
            20u);
  // CalcHMAC returns raw bytes, while the published results are in hex.
  auto hex = [](const std::string& b) {
    static const char* d = "0123456789abcdef";
    std::string r;
    // The loop variable is unsigned so that bytes from 0x80 up give indexes 0 to 15. For 0xB6 the
    // shift gives 11 and the mask 6, printed as "b6"; a signed char would give a negative index.
    for (unsigned char c : b) r += {d[c >> 4], d[c & 15]};
    return r;
  };
  EXPECT_EQ(hex(ssl.CalcHMAC("Hi There", std::string(20, '\x0b'), dgstSHA1)),
            "b617318655057264e28bc0b6fb378c8ef146be00");
  // RFC 2202 test case 6: an 80-byte key is hashed first.
  EXPECT_EQ(hex(ssl.CalcHMAC("Test Using Larger Than Block-Size Key - Hash Key First", std::string(80, '\xaa'),
                             dgstSHA1)),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
  // RFC 4231 test case 2 for SHA-512 uses a 128-byte block: ours differs.
  EXPECT_NE(hex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA512)),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d"
            "4a6b4b636e070a38bce737");
}

// ---------------------------------------------------------------------------------------
// Loading certificates

TEST(DFeSSLCertificates, LoadFromFileAndFromBytes) {
  for (TSSLCryptLib lib : {cryWinCrypt, cryOpenSSL}) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(lib);
    ssl.SetArquivoPFX(C().empresa.PfxFile.string());
    ssl.SetSenha("1234");
    // No explicit load comes before this line: reading the property opens the file with the
    // password set above.
    EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
    EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA TESTE");
    EXPECT_EQ(ssl.CertNumeroSerie(), "008A0B0C0D");
    EXPECT_EQ(ssl.CertTipo(), tpcA1);
    EXPECT_GT(ssl.CertDataVenc(), ssl.DadosCertificado().DataInicioValidade);
    // Forty characters is the length of a SHA-1 digest in hex.
    EXPECT_EQ(ssl.DadosCertificado().ThumbPrint.size(), 40u);
    // Loading a file goes through DadosPFX.
    EXPECT_EQ(ssl.DadosPFX(), C().empresa.PfxBytes);
    // After the load the bytes have become the source, so the file name is cleared, just as when
    // SetDadosPFX is called directly.
    EXPECT_EQ(ssl.ArquivoPFX(), "");
    // The DER in Base64 is the certificate of the file.
    std::string pem;
    // The -w0 option keeps base64 from breaking lines, so the output can be compared directly.
    // Despite its name, pem receives the bare Base64 of the DER, without header lines.
    testsupport::RunCommand("openssl x509 -in '" + C().empresa.CertFile.string() + "' -outform DER | base64 -w0",
                            &pem);
    EXPECT_EQ(ssl.DadosCertificado().DERBase64, pem);
    EXPECT_NE(ssl.CertificadoX509(), nullptr);
    EXPECT_NE(ssl.ChavePrivada(), nullptr);

    TDFeSSL bytes;
    bytes.SetSSLCryptLib(lib);
    bytes.SetDadosPFX(C().empresa.PfxBytes);
    bytes.SetSenha("1234");
    EXPECT_EQ(bytes.CertCNPJ(), "11222333000181");
  }
}

TEST(DFeSSLCertificates, TaxNumberFromTheAlternativeNames) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  // One password serves both certificates below. Replacing the bytes also replaces the loaded
  // certificate, so the second CertCNPJ() must not return the first one's number.
  ssl.SetSenha("1234");
  ssl.SetDadosPFX(C().semCNPJnoCN.PfxBytes);
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  EXPECT_EQ(ssl.CertRazaoSocial(), "EMPRESA SAN LTDA");
  ssl.SetDadosPFX(C().pessoa.PfxBytes);
  // CertCNPJ() also returns a person's CPF when the certificate carries no CNPJ.
  EXPECT_EQ(ssl.CertCNPJ(), "52998224725");
}

TEST(DFeSSLCertificates, WrongPasswordAndBadData) {
  TDFeSSL win;
  win.SetSSLCryptLib(cryWinCrypt);
  win.SetDadosPFX(C().empresa.PfxBytes);
  win.SetSenha("errada");
  // This worker tells a wrong password apart from bytes that are not a PFX at all, as the next
  // case shows.
  EXPECT_EQ(Msg([&] { win.CarregarCertificado(); }), "PFXDataToCertContextWinApi: Senha informada está errada");
  EXPECT_FALSE(win.CertificadoLido());
  win.SetDadosPFX("isto não é um PFX");
  EXPECT_EQ(Msg([&] { win.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");

  TDFeSSL ossl;
  ossl.SetSSLCryptLib(cryOpenSSL);
  ossl.SetDadosPFX(C().empresa.PfxBytes);
  ossl.SetSenha("errada");
  const std::string m = Msg([&] { ossl.CarregarCertificado(); });
  // Searching backwards from position 0 makes this a test for a prefix. Only the fixed part is
  // compared, because the detail after "Error: " may vary.
  EXPECT_EQ(m.rfind("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada\r\nError: ", 0), 0u)
      << m;

  TDFeSSL vazio;
  vazio.SetSSLCryptLib(cryOpenSSL);
  // Reading a property with no source set raises the error too, since the read starts a load.
  EXPECT_EQ(Msg([&] { vazio.CertCNPJ(); }), "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  vazio.SetArquivoPFX("/nao/existe.pfx");
  EXPECT_EQ(Msg([&] { vazio.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");
}

TEST(DFeSSLCertificates, LegacyPfxOpens) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  ssl.SetDadosPFX(C().legado.PfxBytes);
  ssl.SetSenha("1234");
  // No 00 byte comes first here: 44 has its top bit clear, unlike the 8A of the main certificate.
  EXPECT_EQ(ssl.CertNumeroSerie(), "4455");
}

TEST(DFeSSLCertificates, LoadBySerialFromTheFolderStore) {
  testsupport::TempDir store;
  // StoreName is not set in this test until near its end, so "My" is the default store and maps to
  // a subfolder of StorePath.
  fs::create_directories(store.path() / "My");
  // The first file does not open with "1234", so the search has to carry on past it. The others
  // use .PFX and .p12 to show that letter case and both extensions are accepted.
  fs::copy_file(C().outra.PfxFile, store.path() / "My" / "a-outra.pfx");
  fs::copy_file(C().legado.PfxFile, store.path() / "My" / "b-legado.PFX");
  fs::copy_file(C().empresa.PfxFile, store.path() / "My" / "c-empresa.p12");

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  ssl.StorePath = store.str();
  ssl.SetSenha("1234");
  ssl.SetNumeroSerie("00 8a 0b 0c 0d");
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  EXPECT_EQ(ssl.CertNumeroSerie(), "008A0B0C0D");

  // Without the leading 00 byte it is another number.
  ssl.SetNumeroSerie("8A0B0C0D");
  EXPECT_EQ(Msg([&] { ssl.CarregarCertificado(); }), "Certificado Série: \"8A0B0C0D\", não encontrado!");

  // A password that opens none of the files is said to be wrong.
  ssl.SetSenha("errada");
  // The right serial is put back so that only the password can be the reason for the failure.
  ssl.SetNumeroSerie("00 8a 0b 0c 0d");
  EXPECT_EQ(Msg([&] { ssl.CarregarCertificado(); }), "Senha do certificado inválida.");
  ssl.SetSenha("1234");

  // The list holds the certificates that open with the password.
  ssl.LerCertificadosStore();
  // Three files are in the folder, but the one with the other password is left out. The expected
  // order follows the file names, b-legado before c-empresa.
  ASSERT_EQ(ssl.ListaCertificados().Count(), 2);
  EXPECT_EQ(ssl.ListaCertificados().Objects(0)->NumeroSerie, "4455");
  EXPECT_EQ(ssl.ListaCertificados().Objects(1)->NumeroSerie, "008A0B0C0D");

  // The console choice loads the chosen one.
  std::istringstream in("2\n");
  std::ostringstream out;
  // The facade is handed raw pointers, so both streams must stay alive for as long as it may
  // prompt.
  ssl.ConsoleIn = &in;
  ssl.ConsoleOut = &out;
  // Choosing returns the serial number and also leaves that certificate loaded.
  EXPECT_EQ(ssl.SelecionarCertificado(), "008A0B0C0D");
  EXPECT_TRUE(ssl.CertificadoLido());
  EXPECT_NE(out.str().find("2 - EMPRESA TESTE"), std::string::npos) << out.str();

  // A missing store and hardware tokens give clear errors.
  ssl.StoreName = "Outra";
  ssl.SetNumeroSerie("4455");
  EXPECT_EQ(Msg([&] { ssl.CarregarCertificado(); }), "TDFeWinCrypt. Erro ao abrir StoreName: Outra Location: 2");
  ssl.StoreLocation = slSmartCard;
  EXPECT_NE(Msg([&] { ssl.CarregarCertificado(); }).find("A3"), std::string::npos);

  // The OpenSSL worker loads only from PFX bytes.
  TDFeSSL ossl;
  ossl.SetSSLCryptLib(cryOpenSSL);
  ossl.SetNumeroSerie("4455");
  EXPECT_EQ(Msg([&] { ossl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
}

TEST(DFeSSLCertificates, PublicCertificateAndPfxExport) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  std::string b64;
  testsupport::RunCommand("openssl x509 -in '" + C().outra.CertFile.string() + "' -outform DER | base64 -w0", &b64);
  // The bare certificate is enough here: there is no PFX, private key or password, and the
  // holder's data can still be read.
  EXPECT_TRUE(ssl.CarregarCertificadoPublico(b64));
  EXPECT_EQ(ssl.DadosCertificado().CNPJ, "11444777000161");
  // Input that holds no certificate gives false instead of an exception, and so does an empty
  // string.
  EXPECT_FALSE(ssl.CarregarCertificadoPublico("bm90IGEgY2VydA=="));
  EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));

  // A certificate from the folder store exports as PFX with the password.
  testsupport::TempDir store;
  fs::create_directories(store.path() / "My");
  fs::copy_file(C().empresa.PfxFile, store.path() / "My" / "e.pfx");
  TDFeSSL win;
  win.SetSSLCryptLib(cryWinCrypt);
  win.StorePath = store.str();
  win.SetSenha("1234");
  win.SetNumeroSerie("008A0B0C0D");
  // The certificate came from the folder store by serial number, so this asks the facade for PFX
  // bytes the test never gave it.
  const std::string pfx = win.CertPFXData();
  platform::TConteudoPfx conteudo;
  // Opening the export with "1234" shows that it is protected by the facade's own password. The
  // assertion stops the test here, since the next line needs the opened certificate.
  ASSERT_EQ(platform::AbrirPfx(pfx, "1234", conteudo), platform::TResultadoPfx::Ok);
  EXPECT_EQ(platform::NumeroSerieHex(conteudo.Certificado.get()), "008A0B0C0D");
}

// ---------------------------------------------------------------------------------------
// RSA signatures

TEST(DFeSSLCertificates, SignatureVerifiesWithOpenSSL) {
  testsupport::TempDir tmp;
  for (TSSLCryptLib lib : {cryWinCrypt, cryOpenSSL}) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(lib);
    ssl.SetDadosPFX(C().empresa.PfxBytes);
    ssl.SetSenha("1234");
    const std::string texto = "texto curto para assinar";
    // With the last argument true, CalcHash returns an RSA signature made with the private key
    // instead of the digest.
    const std::string sig = ssl.CalcHash(texto, dgstSHA1, outBinary, true);
    // An RSA signature is as long as the key's modulus: 256 bytes means a 2048-bit key. The same
    // holds for SHA-256 below, as the digest does not affect the length.
    EXPECT_EQ(sig.size(), 256u);
    testsupport::WriteFile(tmp / "dados.txt", texto);
    testsupport::WriteFile(tmp / "sig.bin", sig);
    std::string out;
    // The openssl verification needs the public key on its own, so it is taken from the
    // certificate first; if that fails, nothing after it would mean anything.
    ASSERT_EQ(testsupport::RunCommand("openssl x509 -in '" + C().empresa.CertFile.string() + "' -pubkey -noout > '" +
                                      (tmp / "pub.pem").string() + "'"),
              0);
    EXPECT_EQ(testsupport::RunCommand("openssl dgst -sha1 -verify '" + (tmp / "pub.pem").string() +
                                          "' -signature '" + (tmp / "sig.bin").string() + "' '" +
                                          (tmp / "dados.txt").string() + "'",
                                      &out),
              0)
        << out;
    // Base64 form and our own verification.
    EXPECT_EQ(ssl.CalcHash(texto, dgstSHA1, outBase64, true), platform::Base64Encode(sig));
    EXPECT_TRUE(ssl.ValidarHash(texto, dgstSHA1, sig, true));
    // One added character must break the signature, which shows that the check depends on the
    // text.
    EXPECT_FALSE(ssl.ValidarHash(texto + "!", dgstSHA1, sig, true));
    EXPECT_EQ(ssl.CalcHash(texto, dgstSHA256, outBinary, true).size(), 256u);
  }
}

TEST(DFeSSLCertificates, ValidarCNPJCertificado) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetDadosPFX(C().empresa.PfxBytes);
  ssl.SetSenha("1234");
  // Punctuation is ignored, and only the company root counts: 11222333000181 and 11222333000262
  // share the first eight digits, 11222333.
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11.222.333/0001-81"));
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("11222333000262"));  // another branch of the same company
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("52998224725"));     // a CPF is not checked
  EXPECT_EQ(Msg([&] { ssl.ValidarCNPJCertificado("11444777000161"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  // The check digits are wrong (82 instead of 81), so the number itself is rejected, although its
  // root matches the certificate.
  EXPECT_EQ(Msg([&] { ssl.ValidarCNPJCertificado("11222333000182"); }).rfind("Erro CNPJ Documento: ", 0), 0u);
}

TEST(DFeSSLCertificates, LocalCopyOfADownloadIsUsedWhileValid) {
  // The certificate is valid for a year: the local copy is used and nothing is downloaded
  // (the transport would refuse here).
  testsupport::TempDir tmp;
  const fs::path local = tmp / "baixado.pfx";
  fs::copy_file(C().empresa.PfxFile, local);
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpWinHttp);
  ssl.SetArquivoPFX(local.string());
  // Nothing is expected to listen at this address, so an attempted download would fail the test.
  // The file and the address are set together, which makes the file the local copy.
  ssl.SetURLPFX("https://127.0.0.1:1/cert.pfx");
  ssl.SetSenha("1234");
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
  EXPECT_EQ(testsupport::ReadFile(local), C().empresa.PfxBytes);
}

TEST(DFeSSLCertificates, ExpiringLocalCopyIsRefreshedAtMostOncePerDay) {
  testsupport::TempDir tmp;
  TestCertOptions o;
  o.Days = 10;  // 15 days or fewer left
  const TestCert curto = MakeTestCert(tmp.path(), "curto", o);
  const fs::path local = tmp / "baixado.pfx";
  fs::copy_file(curto.PfxFile, local);

  // Each call builds a new facade, so nothing is remembered between loads and only the file's age
  // changes the outcome.
  auto carregar = [&] {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLHttpLib(httpWinHttp);
    ssl.SetArquivoPFX(local.string());
    ssl.SetURLPFX("https://127.0.0.1:1/cert.pfx");
    ssl.SetSenha("1234");
    // Switched on so that the check after the load can tell whether the flag was put back.
    ssl.UseCertificateHTTP = true;
    std::string erro = Msg([&] { ssl.CarregarCertificado(); });
    EXPECT_TRUE(ssl.UseCertificateHTTP);  // restored also when the download fails
    return erro;
  };
  // Written today: kept, nothing downloaded.
  EXPECT_EQ(carregar(), "(no exception)");
  // Written two days ago: a download is attempted (nothing listens there, so it fails)
  // and the local file stays.
  fs::last_write_time(local, fs::last_write_time(local) - std::chrono::hours(48));
  // Only the fact of an error is checked, because its text depends on how the connection fails.
  EXPECT_NE(carregar(), "(no exception)");
  EXPECT_EQ(testsupport::ReadFile(local), curto.PfxBytes);
}

// A download of the certificate through the local HTTPS test server, over a local copy
// that is due for renewal (15 days or fewer left, written two days ago).
class DFeSSLDownload : public ::testing::Test {
protected:
  testsupport::TempDir tmp;
  // Built from tmp, so tmp has to be declared first: members are initialised in the order of
  // declaration.
  fs::path local = tmp / "baixado.pfx";
  // Filled in by Facade(), since the server's host is known only then; the expected error messages
  // quote it.
  std::string url;
  TestCert atual;

  void SetUp() override {
    TestCertOptions o;
    // Ten days left meets the expiry half of the renewal condition; Facade() meets the other half
    // by setting the file's time back.
    o.Days = 10;
    atual = MakeTestCert(tmp.path(), "atual", o);
  }

  // The local copy (when asked), the server answering the download with ABytes.
  std::unique_ptr<TDFeSSL> Facade(const std::string& ABytes, bool ComCopiaLocal = true) {
    // The server is shared between tests, so it is reset before this test's route goes in.
    testsupport::TestRestServer& srv = testsupport::TestRestServer::Shared();
    srv.Reset();
    // The bytes go out one per character.
    std::string texto;
    for (unsigned char c : ABytes) {
      if (c < 0x80) {
        texto += static_cast<char>(c);
      } else {
        // Writes the byte as a two-byte UTF-8 character, which the server's latin-1 setting turns
        // back into one byte when sending. For example, 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and
        // 0xE9 & 0x3F is 0x29. Without this, PFX bytes from 0x80 up would not be valid text for
        // the route.
        texto += static_cast<char>(0xC0 | (c >> 6));
        texto += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    srv.SetRoutes({{"GET", "/cert.pfx", 200, texto, "latin-1", {{"Content-Type", "application/x-pkcs12"}}}});
    url = "https://" + srv.Host() + "/cert.pfx";
    if (ComCopiaLocal) {
      fs::copy_file(atual.PfxFile, local, fs::copy_options::overwrite_existing);
      fs::last_write_time(local, fs::last_write_time(local) - std::chrono::hours(48));
    }
    auto ssl = std::make_unique<TDFeSSL>();
    ssl->SetSSLCryptLib(cryOpenSSL);
    ssl->SetSSLHttpLib(httpWinHttp);
    // The server's certificate comes from the test authority, so the facade needs that authority's
    // file to accept the HTTPS connection.
    ssl->CAFile = testsupport::TestPki::Get().CaCert.string();
    ssl->SetArquivoPFX(local.string());
    ssl->SetURLPFX(url);
    // The same password has to open both the local copy and whatever is downloaded.
    ssl->SetSenha("1234");
    return ssl;
  }

  // Whether ASsl signs with the key of ACert: a signature made through the facade
  // verifies with the certificate's public key.
  static bool AssinaCom(TDFeSSL& ASsl, const TestCert& ACert) {
    const std::string texto = "<infDPS Id=\"DPS1\">conteudo</infDPS>";
    const std::string assinatura = ASsl.CalcHash(texto, dgstSHA256, outBinary, true);
    TDFeSSL verificador;
    verificador.SetSSLCryptLib(cryOpenSSL);
    verificador.SetDadosPFX(ACert.PfxBytes);
    verificador.SetSenha("1234");
    return verificador.ValidarHash(texto, dgstSHA256, assinatura, true);
  }
};

TEST_F(DFeSSLDownload, CertificateOfAnotherCompanyIsRefusedAndThePreviousOneStaysInUse) {
  TestCertOptions o;
  // Only the subject differs, and the password stays the default, so the file opens normally and
  // is refused for its CNPJ alone.
  o.Subject = "/CN=OUTRA EMPRESA:11444777000161";
  const TestCert outra = MakeTestCert(tmp.path(), "outra", o);
  auto ssl = Facade(outra.PfxBytes);

  EXPECT_EQ(Msg([&] { ssl->CarregarCertificado(); }),
            "CNPJ do Certificado obtido de " + url + " é diferente do CNPJ atual");
  // Exactly one request shows that the download did take place and was not repeated after the
  // refusal.
  EXPECT_EQ(testsupport::TestRestServer::Shared().Requests().size(), 1u);
  // Nothing of the refused certificate is kept: not on disk, not in the facade.
  EXPECT_EQ(testsupport::ReadFile(local), atual.PfxBytes);
  // The load raised an error, yet the old certificate is now the source, so the facade can still
  // sign with it.
  EXPECT_EQ(ssl->DadosPFX(), atual.PfxBytes);
  EXPECT_EQ(ssl->CertCNPJ(), "11222333000181");
  EXPECT_TRUE(AssinaCom(*ssl, atual));
  EXPECT_FALSE(AssinaCom(*ssl, outra));
}

TEST_F(DFeSSLDownload, RenewedCertificateOfTheSameCompanyReplacesTheLocalCopy) {
  TestCertOptions o;
  // The new serial tells the renewed certificate from the current one, as both carry the same
  // CNPJ.
  o.Serial = "0x5E0A";
  const TestCert renovado = MakeTestCert(tmp.path(), "renovado", o);
  auto ssl = Facade(renovado.PfxBytes);

  EXPECT_EQ(Msg([&] { ssl->CarregarCertificado(); }), "(no exception)");
  EXPECT_EQ(ssl->CertNumeroSerie(), "5E0A");
  EXPECT_TRUE(AssinaCom(*ssl, renovado));
  EXPECT_EQ(testsupport::ReadFile(local), renovado.PfxBytes);
  // The file contains a private key, so only its owner may read or write it. The mask drops the
  // special mode bits before comparing.
  EXPECT_EQ(fs::status(local).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(DFeSSLDownload, InvalidDownloadLeavesTheSourceAsItWas) {
  // With a local copy: that certificate stays in use.
  {
    auto ssl = Facade("<html>manutencao</html>");
    EXPECT_EQ(Msg([&] { ssl->CarregarCertificado(); }), "Certificado obtido de " + url + " é inválido");
    EXPECT_EQ(ssl->DadosPFX(), atual.PfxBytes);
    EXPECT_TRUE(AssinaCom(*ssl, atual));
    EXPECT_EQ(testsupport::ReadFile(local), atual.PfxBytes);
  }
  // Without one: the address and the file stay the source, nothing is loaded.
  fs::remove(local);
  auto ssl = Facade("<html>manutencao</html>", false);
  EXPECT_EQ(Msg([&] { ssl->CarregarCertificado(); }), "Certificado obtido de " + url + " é inválido");
  // A successful load moves the source into DadosPFX and clears the file name. Here neither
  // happens, so the address and file are still set for another attempt.
  EXPECT_EQ(ssl->URLPFX(), url);
  EXPECT_EQ(ssl->ArquivoPFX(), local.string());
  EXPECT_EQ(ssl->DadosPFX(), "");
  // The invalid reply must not be written to disk, where a later load would take it for a local
  // copy.
  EXPECT_FALSE(fs::exists(local));
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
