// The family kit on the ABRASF version 1 base, over a test family whose description
// each test gives: the kit rules (a message carried as text or in CDATA comes back
// exactly as built and saved; a line-break text of character references stays one;
// no rewrite of a signed request), the writer settings over the municipality's Params,
// and the unitary GerarNfse answers (CompNfse or ListaNfse).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ABRASFv1.GravarXml.hpp"
#include "ABRASFv1.LerXml.hpp"
#include "TestRespostas.hpp"
#include "TestSupport.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderFamiliaABRASF.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kServico = "urn:servico/";
const std::string kAbrasf1 = NameSpaceABRASFv1;

// The description the next provider created takes (each test gives its own).
const TFamiliaABRASFv1* gFamilia = nullptr;

class TFamiliaKitV1
    : public TVexaNFSeProviderFamiliaV1<TNFSeW_ABRASFv1, TNFSeR_ABRASFv1, TVexaNFSeXWebserviceFamiliaABRASF> {
public:
  using TVexaNFSeProviderFamiliaV1::TVexaNFSeProviderFamiliaV1;
  const TFamiliaABRASFv1& Familia() const override { return *gFamilia; }
  using TVexaNFSeProviderFamiliaV1::ReescreverEnvio;
};

const TVexaNFSeXProviderManager::TRegistro<TFamiliaKitV1> RegKitV1(proGinfes, {ve101});

// A family in the "request element + inputXML" form, offering GerarNfse with AResposta.
TFamiliaABRASFv1 Familia(TRespostaGerarNfse AResposta = rgCompNfse) {
  TFamiliaABRASFv1 f;
  f.Operacoes = OperacoesPadraoABRASFv1("", "");
  UsarCorpoInputXML(f, TTextoFamilia::Fixo(kServico));
  f.GerarNfse = AResposta;
  return f;
}

// A component whose provider is the test family with the description f.
struct Kit {
  testsupport::TempDir dir;
  TVexaNFSeX c;
  TDFeHttpTeste* http = nullptr;
  TFamiliaKitV1* p = nullptr;

  explicit Kit(const TFamiliaABRASFv1& f, const std::string& Params = "") {
    gFamilia = &f;
    TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    cfg.Geral().ConsultaLoteAposEnvio = false;
    cfg.Arquivos().SetPathSalvar(dir.str());
    cfg.Arquivos().PathNFSe = (dir / "nfse").string();
    TEmitenteConfNFSe& e = cfg.Geral().Emitente();
    e.CNPJ = "11222333000181";
    e.InscMun = "12345";
    cfg.WebServices().Ambiente = taProducao;
    cfg.WebServices().Params = {"[9999901]",      "Nome=Cidade Teste", "UF=SP", "Provedor=Ginfes", "Versao=1.01",
                                "Params=" + Params, "ProRecepcionar=https://127.0.0.1:1/ws"};
    cfg.Geral().SetCodigoMunicipio(9999901);
    p = dynamic_cast<TFamiliaKitV1*>(c.Provider().get());
    p->ConfigSchemas().Validar = false;
    http = &TDFeHttpTeste::Instalar(c.SSL());
  }
  TNFSe& Nota(const std::string& Numero) {
    TNFSe& n = c.NotasFiscais().New()->NFSe();
    n.IdentificacaoRps.Numero = Numero;
    n.IdentificacaoRps.Serie = "A";
    n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
    n.Servico.Valores.ValorServicos = 100;
    n.Servico.Valores.Aliquota = 5;
    n.Servico.Valores.IssRetido = stNormal;
    n.Servico.ItemListaServico = "1.07";
    n.Servico.Discriminacao = "Servico";
    n.Servico.CodigoMunicipio = "9999901";
    n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
    return n;
  }
  // The ABRASF answer escaped in outputXML.
  void Responder(const std::string& Abrasf) {
    http->Responder(200, "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                         "<soapenv:Body><GerarNfseResponse xmlns=\"" + kServico + "\"><outputXML>" +
                             EscaparTextoXml(Abrasf) + "</outputXML></GerarNfseResponse></soapenv:Body>"
                                                       "</soapenv:Envelope>");
  }
  const TNFSeEmiteResponse& Unitario() {
    c.Emitir("", meUnitario, false);
    return c.WebService().Emite();
  }
};

std::vector<std::string> Codigos(const TNFSeWebserviceResponse& r) {
  std::vector<std::string> v;
  for (int i = 0; i < r.Erros().Count(); ++i) v.push_back(r.Erros().Items(i).Codigo);
  return v;
}

// The text of the data element of the sent body (inputXML), as the service's parser
// reads it.
std::string TextoEnviado(const std::string& Envelope, const std::string& Elemento = "inputXML") {
  TVexaXmlDocument d;
  d.LoadFromXml(Envelope);
  const TVexaXmlNode* corpo = d.Root()->Childrens().FindAnyNs("Body")->Childrens().Item(0);
  const TVexaXmlNode* dados = corpo->Childrens().FindAnyNs(Elemento);
  return dados ? dados->Content() : "(sem " + Elemento + ")";
}

std::string Resposta(const std::string& Conteudo) {
  return "<GerarNfseResposta xmlns=\"" + kAbrasf1 + "\"><Protocolo>P1</Protocolo>" + Conteudo + "</GerarNfseResposta>";
}

}  // namespace

// One XML parse of what is sent gives back exactly the message built and saved, in
// both forms a message travels as text; the inner document keeps the description.
TEST(FamiliaABRASFv1, MessageCarriedAsTextComesBackAsBuilt) {
  const std::vector<std::string> descricoes = {"Manutencao & suporte <urgente>", "fim ]]> de secao",
                                               "R&amp;D escrito assim", "a]]]]>b<![CDATA[c"};
  for (TFormaTexto forma : {ftEscapado, ftCDATA}) {
    for (const std::string& d : descricoes) {
      SCOPED_TRACE((forma == ftEscapado ? "escapado: " : "CDATA: ") + d);
      TFamiliaABRASFv1 f = Familia();
      f.Corpo.Forma = forma;
      Kit k(f);
      k.Nota("10").Servico.Discriminacao = d;
      k.Responder(Resposta(""));
      const TNFSeEmiteResponse& r = k.Unitario();
      ASSERT_EQ(k.http->Requisicoes().size(), 1u);
      const std::string enviado = TextoEnviado(k.http->Ultima().Body);
      EXPECT_EQ(enviado, r.ArquivoEnvio);
      TVexaXmlDocument doc;
      doc.LoadFromXml(enviado);
      const TVexaXmlNode* servico =
          doc.Root()->Childrens().FindAnyNs("Rps")->Childrens().FindAnyNs("InfRps")->Childrens().FindAnyNs("Servico");
      EXPECT_EQ(servico->Childrens().FindAnyNs("Discriminacao")->Content(), d) << enviado;
    }
  }
}

// A line-break text of character references reaches the service as references: the
// service reads a line break, never "&#xD;" as text.
TEST(FamiliaABRASFv1, LineBreakOfCharacterReferencesStaysAReference) {
  TFamiliaABRASFv1 f = Familia();
  f.Config.QuebradeLinha = "&#xD;&#xA;";
  Kit k(f);
  // The component's line-break marker in the description.
  k.Nota("10").Servico.Discriminacao = "Linha 1" + k.c.Configuracoes().WebServices().QuebradeLinha + "Linha 2";
  k.Responder(Resposta(""));
  const TNFSeEmiteResponse& r = k.Unitario();
  EXPECT_NE(r.ArquivoEnvio.find("<Discriminacao>Linha 1&#xD;&#xA;Linha 2</Discriminacao>"), std::string::npos)
      << r.ArquivoEnvio;
  EXPECT_EQ(r.ArquivoEnvio.find("&amp;#x"), std::string::npos);
  TVexaXmlDocument doc;
  doc.LoadFromXml(TextoEnviado(k.http->Ultima().Body));
  const TVexaXmlNode* servico =
      doc.Root()->Childrens().FindAnyNs("Rps")->Childrens().FindAnyNs("InfRps")->Childrens().FindAnyNs("Servico");
  EXPECT_EQ(servico->Childrens().FindAnyNs("Discriminacao")->Content(), "Linha 1\r\nLinha 2");
}

// Settings the description gives hold over the municipality's Params.
TEST(FamiliaABRASFv1, WriterSettingsOfTheDescription) {
  TFamiliaABRASFv1 f = Familia();
  f.Escritor.DivAliq100 = false;
  f.Escritor.FormItemLServico = filsComFormatacaoSemZeroEsquerda;
  f.Escritor.FormatoAliq = tcDe2;
  f.Escritor.GerarTagTomadorMesmoVazia = true;
  f.Escritor.Ocorrencias = {{&TNFSeW_ABRASFv1::NrOcorrValorPis, 1}, {&TNFSeW_ABRASFv1::NrOcorrOptanteSN, -1}};
  Kit k(f, "Dividir100:|NaoFormatarItemServico:");
  k.Nota("10");
  const std::string xml = k.c.NotasFiscais().Items(0)->GerarXML();
  for (const char* trecho : {"<Aliquota>5.00</Aliquota>", "<ItemListaServico>1.07</ItemListaServico>",
                             "<ValorPis>0.00</ValorPis>", "<Tomador></Tomador>"})
    EXPECT_NE(xml.find(trecho), std::string::npos) << trecho << "\n" << xml;
  EXPECT_EQ(xml.find("OptanteSimplesNacional"), std::string::npos) << xml;

  // Without settings the Params count.
  TFamiliaABRASFv1 g = Familia();
  Kit base(g, "Dividir100:|NaoFormatarItemServico:");
  base.Nota("10");
  const std::string xml2 = base.c.NotasFiscais().Items(0)->GerarXML();
  EXPECT_NE(xml2.find("<Aliquota>0.0500</Aliquota>"), std::string::npos) << xml2;
  EXPECT_NE(xml2.find("<ItemListaServico>0107</ItemListaServico>"), std::string::npos) << xml2;
}

TEST(FamiliaABRASFv1, UnitaryAnswerWithAListOfNFSe) {
  const std::string comp10 = testsupport::CompNfseTeste("510", "10", 1, "", false);
  const std::string comp11 = testsupport::CompNfseTeste("511", "11", 1, "", false);
  const std::string comp12 = testsupport::CompNfseTeste("512", "12", 1, "", false);
  const std::string semRps = "<CompNfse><Nfse><InfNfse Id=\"n9\"><Numero>519</Numero>"
                             "<CodigoVerificacao>C9</CodigoVerificacao></InfNfse></Nfse></CompNfse>";
  struct Caso {
    const char* nome;
    int notas;
    std::string conteudo;
    std::vector<std::string> erros;
    std::vector<std::string> numeros;  // the NFS-e numbers of the list's notes afterwards
  };
  const std::vector<Caso> casos = {
      {"sem ListaNfse", 1, "", {"X202"}, {""}},
      {"ListaNfse vazia", 1, "<ListaNfse/>", {"X203"}, {""}},
      {"duas NFS-e para dois RPS", 2, "<ListaNfse>" + comp11 + comp10 + "</ListaNfse>", {}, {"510", "511"}},
      // An RPS the list does not hold becomes a note of its own.
      {"RPS de outra nota", 1, "<ListaNfse>" + comp12 + "</ListaNfse>", {}, {"", "512"}},
      {"uma NFS-e sem RPS, uma nota", 1, "<ListaNfse>" + semRps + "</ListaNfse>", {}, {"519"}},
      {"uma NFS-e sem RPS, duas notas", 2, "<ListaNfse>" + semRps + comp10 + "</ListaNfse>", {"X208"},
       {"510", "", "519"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TFamiliaABRASFv1 f = Familia(rgListaNfse);
    Kit kit(f);
    kit.p->ConfigGeral().NumMaxRpsGerar = 3;
    for (int i = 0; i < k.notas; ++i) kit.Nota(std::to_string(10 + i));
    kit.Responder(Resposta(k.conteudo));
    const TNFSeEmiteResponse& r = kit.Unitario();
    EXPECT_EQ(Codigos(r), k.erros);
    EXPECT_EQ(r.Sucesso, k.erros.empty());
    std::vector<std::string> numeros;
    for (int i = 0; i < kit.c.NotasFiscais().Count(); ++i) numeros.push_back(kit.c.NotasFiscais().Items(i)->NFSe().Numero);
    EXPECT_EQ(numeros, k.numeros);
    if (k.erros == std::vector<std::string>{"X208"}) {
      EXPECT_NE(r.Erros().Items(0).Descricao.find("Nfse/InfNfse/IdentificacaoRps/Numero"), std::string::npos);
    }
  }
}

// A family that declares no unitary send keeps the version 1 base's refusal.
TEST(FamiliaABRASFv1, UnitarySendNotOfferedWithoutAnswerForm) {
  TFamiliaABRASFv1 f = Familia(rgNaoOferecido);
  Kit k(f);
  EXPECT_FALSE(k.p->ConfigGeral().ServicosDisponibilizados().EnviarUnitario);
  k.Nota("10");
  k.c.Emitir("1", meUnitario, false);
  EXPECT_EQ(Codigos(k.c.WebService().Emite()), std::vector<std::string>{"X001"});
  EXPECT_TRUE(k.http->Requisicoes().empty());
}

TEST(FamiliaABRASFv1, SignedRequestIsNeverRewritten) {
  TFamiliaABRASFv1 f = Familia();
  Kit k(f);
  TNFSeEmiteResponse r;
  auto maiusculas = [](const std::string& x) { return UpperCase(x); };
  r.ArquivoEnvio = "<a><b>texto</b></a>";
  k.p->ReescreverEnvio(r, maiusculas);
  EXPECT_EQ(r.ArquivoEnvio, "<A><B>TEXTO</B></A>");
  r.ArquivoEnvio = "<a><b>SignatureValue&gt;</b></a>";  // text, not a signature
  k.p->ReescreverEnvio(r, maiusculas);
  EXPECT_EQ(r.ArquivoEnvio, "<A><B>SIGNATUREVALUE&GT;</B></A>");
  r.ArquivoEnvio = "<a><b>x</b><ds:Signature><ds:SignatureValue>AB==</ds:SignatureValue></ds:Signature></a>";
  EXPECT_THROW(k.p->ReescreverEnvio(r, maiusculas), EVexaNFSeException);
  EXPECT_EQ(r.ArquivoEnvio.substr(0, 3), "<a>");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
