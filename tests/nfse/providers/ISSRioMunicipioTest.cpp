// The ISSRio provider against the test municipality (tests/municipio/municipio_teste.py)
// on 127.0.0.1: the unitary GerarNfse over HTTPS with the company's certificate, the
// municipality checking the namespaces of the message it gets, and the NFS-e it signs
// saved as received.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

#include "FamiliasTesteSupport.hpp"
#include "ISSRio.Provider.hpp"
#include "TestCerts.hpp"
#include "TestProcesso.hpp"
#include "TestSupport.hpp"
#include "TestXmlsec.hpp"
#include "VexaDFeSSL.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace fs = std::filesystem;

// Joins code and description of each error on one line, so a failed assertion shows why the send
// was refused. An error E160 "Recusado" reads "E160 Recusado; ", and a response with no errors
// gives an empty string.
std::string Erros(const TNFSeWebserviceResponse& r) {
  std::string s;
  for (int i = 0; i < r.Erros().Count(); ++i) s += r.Erros().Items(i).Codigo + " " + r.Erros().Items(i).Descricao + "; ";
  return s;
}

TEST(ISSRioMunicipio, UnitaryGerarNfseIssuedAtTheTestMunicipality) {
  if (!testsupport::Xmlsec1Disponivel()) GTEST_SKIP() << "xmlsec1 not installed";
  // Declared before the municipality's process and the component, so it is destroyed after both:
  // certificates, log and saved notes stay on disk while they run.
  testsupport::TempDir dir;
  // One CA for the municipality's server, the company and the signatures.
  const testsupport::TestCert ca = testsupport::MakeTestCA(dir.path(), "ca");
  testsupport::TestCertOptions so;
  // The client connects by address, so the certificate needs an IP entry among its alternative
  // names; a DNS entry would not match 127.0.0.1.
  so.Subject = "/CN=127.0.0.1";
  so.SubjectAltName = "IP:127.0.0.1";
  so.CAKeyFile = ca.KeyFile.string();
  so.CACertFile = ca.CertFile.string();
  const testsupport::TestCert servidor = testsupport::MakeTestCert(dir.path(), "servidor", so);
  // Copying the server's options keeps the same CA. The subject carries the CNPJ that the issuer
  // and the RPS use below, and the server's address is dropped.
  testsupport::TestCertOptions eo = so;
  eo.Subject = "/CN=EMPRESA TESTE:11222333000181";
  eo.SubjectAltName.clear();
  const testsupport::TestCert empresa = testsupport::MakeTestCert(dir.path(), "empresa", eo);

  const fs::path diario = dir / "municipio.log";
  testsupport::TestProcesso municipio(testsupport::PythonDosScripts(
      {(testsupport::SourceDir() / "tests/municipio/municipio_teste.py").string(), "--cert",
       servidor.CertFile.string(), "--key", servidor.KeyFile.string(), "--ca", ca.CertFile.string(), "--diario",
       diario.string(), "--parar-com-stdin"}));
  const std::string linha = municipio.PrimeiraLinha();
  // A search from position 0 that returns 0 means the line starts with "porta=". Stopping here
  // matters because substr(6) throws on a shorter line; "porta=40123" gives port 40123 in the URL.
  ASSERT_EQ(linha.rfind("porta=", 0), 0u) << linha;
  const std::string url = "https://127.0.0.1:" + linha.substr(6) + "/issrio";

  TVexaNFSeX c;
  TConfiguracoesNFSe& cfg = c.Configuracoes();
  cfg.Arquivos().SetPathSalvar(dir.str());
  cfg.Arquivos().Salvar = true;
  cfg.Arquivos().PathNFSe = (dir / "nfse").string();
  cfg.Geral().Salvar = true;
  cfg.WebServices().Salvar = false;
  cfg.WebServices().Ambiente = taHomologacao;
  cfg.Geral().SetSSLLib(libOpenSSL);
  cfg.Geral().SetSSLHttpLib(httpWinHttp);
  cfg.Geral().SetSSLXmlSignLib(xsLibXml2);
  cfg.Certificados().SetArquivoPFX(empresa.PfxFile.string());
  cfg.Certificados().SetSenha(eo.Password);
  // The CA was created for this run and no system store knows it, so the HTTPS client must be
  // given it to accept the server.
  c.SSL().CAFile = ca.CertFile.string();
  TEmitenteConfNFSe& e = cfg.Geral().Emitente();
  e.CNPJ = "11222333000181";
  e.InscMun = "12345";
  // The section is the code selected below, and the Hom keys are the ones read because the
  // environment is taHomologacao.
  cfg.WebServices().Params = {"[3304557]",         "Nome=Rio de Janeiro", "UF=RJ", "Provedor=ISSRio",
                              "HomRecepcionar=" + url, "HomNameSpace=http://notacarioca.rio.gov.br/"};
  cfg.Geral().SetCodigoMunicipio(3304557);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderISSRio*>(c.Provider().get()), nullptr);
  c.Provider()->ConfigSchemas().Validar = false;

  TNFSe& n = c.NotasFiscais().New()->NFSe();
  n.IdentificacaoRps.Numero = "0000000031";
  n.IdentificacaoRps.Serie = "A1";
  n.IdentificacaoRps.Tipo = trRPS;
  n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  n.Servico.Valores.ValorServicos = 150;
  n.Servico.Valores.Aliquota = 2;
  n.Servico.Valores.IssRetido = stNormal;
  n.Servico.ItemListaServico = "6.01";
  n.Servico.CodigoTributacaoMunicipio = "060101";
  // The markup characters are escaped twice on the way out, in the message and again when it is
  // placed in inputXML: "&" becomes "&amp;" and then "&amp;amp;". The equality check after the
  // send proves that both levels are undone.
  n.Servico.Discriminacao = "Manutencao & suporte <urgente>";
  n.Servico.CodigoMunicipio = "3304557";
  n.Tomador.IdentificacaoTomador.CpfCnpj = "52998224725";
  n.Tomador.RazaoSocial = "Maria Cliente";

  // The unitary send takes exactly one note and needs no lot number, hence the empty string.
  c.Emitir("", meUnitario, false);
  const TNFSeEmiteResponse& r = c.WebService().Emite();
  ASSERT_TRUE(r.Sucesso) << Erros(r);
  // The number is not known beforehand, so only its shape is checked; the match covers the whole
  // string, and 11 or 13 digits fail.
  EXPECT_TRUE(std::regex_match(r.NumeroNota, std::regex("[0-9]{12}"))) << r.NumeroNota;
  EXPECT_FALSE(r.Protocolo.empty());

  ASSERT_EQ(c.NotasFiscais().Count(), 1);
  const TNotaFiscal& nota = *c.NotasFiscais().Items(0);
  EXPECT_EQ(nota.NFSe().Numero, r.NumeroNota);
  EXPECT_EQ(nota.NFSe().Servico.Discriminacao, "Manutencao & suporte <urgente>");
  ASSERT_TRUE(fs::exists(nota.NomeArq)) << nota.NomeArq;
  // Counted before verifying, since a document without signatures has none that could fail.
  EXPECT_EQ(testsupport::ContarAssinaturas(nota.NomeArq), 1);
  EXPECT_EQ(testsupport::FalhasDeAssinatura(nota.NomeArq, ca.CertFile), std::vector<std::string>{});

  std::istringstream in(testsupport::ReadFile(diario));
  std::string l;
  std::getline(in, l);
  // The municipality's own view of the request: the certificate name shows that the company's
  // certificate reached it, and zero signatures agrees with a family that signs neither the RPS
  // nor GerarNfse. An empty log leaves the line empty and fails here.
  EXPECT_TRUE(std::regex_match(l, std::regex("/issrio GerarNfseEnvio cert=EMPRESA TESTE:11222333000181 "
                                             "assinaturas=0 -> emitida [0-9]+")))
      << l;
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
