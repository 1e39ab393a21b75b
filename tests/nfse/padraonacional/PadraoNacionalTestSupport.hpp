// A provider for the tests of the national-standard writer and reader: the test
// provider of the core tests with what the national provider gives them (the
// standard's namespace on every message element, "|" as line-break text, the
// special-regime codes of the national table). Plus the three sample invoices of the
// golden files and a small municipality catalogue.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "PadraoNacional.Comum.hpp"
#include "PadraoNacional.GravarXml.hpp"
#include "PadraoNacional.LerXml.hpp"
#include "TestSupport.hpp"
#include "TestXmllint.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXCatalogo.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"

namespace vexa::teste {

class TProvedorPadraoNacionalTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  void Configuracao() override {
    TProvedorTeste::Configuracao();
    GetConfigGeral().QuebradeLinha = "|";
    SetXmlNameSpace(NameSpacePadraoNacional);
  }
  std::unique_ptr<TNFSeWClass> CriarGeradorXml(TNFSe&) override {
    return TNFSeWClass::Criar<TNFSeW_PadraoNacional>(shared_from_this());
  }
  std::string RegimeEspecialTributacaoToStr(TnfseRegimeEspecialTributacao t) override {
    return RegimeEspecialTributacaoPadraoNacionalToStr(t);
  }
  TnfseRegimeEspecialTributacao StrToRegimeEspecialTributacao(bool& ok, std::string_view s) override {
    return StrToRegimeEspecialTributacaoPadraoNacional(ok, s);
  }
};

// An NFS-e of the national environment, by name (signed, in the shape the national
// environment sends it).
struct FixtureNFSe {
  const char* Nome;
  std::string Xml;
};
// What the national environment puts around a DPS it authorised: the NFS-e
// identification, the issuer ("emit") and the values it computed ("valores"), in the
// order of the official schema.
struct TNFSeNacionalTeste {
  std::string Versao = "1.00";
  // "NFS" + municipality, environment, inscription kind and number, NFS-e number,
  // year and month, code and check digit: 53 characters.
  std::string Id = "NFS" "3550308" "2" "2" "11222333000181" "0000000000015" "2603" "123456789" "7";
  std::string nNFSe = "15";
  std::string xTribNac = "Análise e desenvolvimento de sistemas.";
  std::string dhProc = "2026-03-10T09:31:02-03:00";
  // The "emit" element, written whole.
  std::string Emit =
      "<emit><CNPJ>11222333000181</CNPJ><IM>1234567</IM><xNome>Empresa Exemplo Ltda</xNome>"
      "<xFant>Exemplo</xFant><enderNac><xLgr>Avenida Paulista</xLgr><nro>100</nro><xCpl>Conj 12</xCpl>"
      "<xBairro>Bela Vista</xBairro><cMun>3550308</cMun><UF>SP</UF><CEP>01310100</CEP></enderNac>"
      "<fone>1133334444</fone><email>nfse@example.com</email></emit>";
  // The "valores" element, written whole.
  std::string Valores =
      "<valores><vBC>1490.50</vBC><pAliqAplic>2.50</pAliqAplic><vISSQN>37.26</vISSQN><vLiq>1490.50</vLiq></valores>";
};
// The NFS-e document around Dps (its XML declaration dropped); not signed.
std::string NFSeNacional(const std::string& Dps, const TNFSeNacionalTeste& Dados = {});
// Xml with an enveloped signature of InfElemento appended to DocElemento, made with
// a test certificate (built once).
std::string AssinarTeste(const std::string& Xml, const std::string& DocElemento, const std::string& InfElemento);
// The signed NFS-e of the environment around the signed DPS, as the national API gives it.
std::string NFSeNacionalAssinada(const std::string& Dps, const TNFSeNacionalTeste& Dados = {});
// Empty when xmlsec1 verifies the signature of InfElemento that closes the document
// element, else its messages; "xmlsec1 not installed" without it.
std::string ErrosAssinatura(const std::string& Xml, const std::string& InfElemento);

// PreencherPrestadorCNPJ without the complementary information, with an amount of
// deductions.
void PreencherValorDeducoes(TNFSe& n);
// A CNPJ provider in São Paulo with a national taker and an intermediary.
void PreencherPrestadorCNPJ(TNFSe& n);
// A CPF provider with a taker and an intermediary abroad, foreign trade, a
// construction work in São Paulo and an event.
void PreencherPrestadorCPF(TNFSe& n);
// Deduction documents, a municipal benefit, suspended exigibility, federal taxes.
void PreencherDeducoes(TNFSe& n);

// Fixture: a provider, writers and readers bound to it.
class PadraoNacionalBase {
protected:
  TVexaDFe dfe;
  std::shared_ptr<TProvedorPadraoNacionalTeste> p = TVexaNFSeXProvider::Criar<TProvedorPadraoNacionalTeste>(&dfe);
  // The municipalities of the sample invoices and of the real documents (the
  // catalogue is Windows-1252 text).
  TCatalogoNFSe catalogo{
      "[3550308]\r\nNome=S\xe3o Paulo\r\nUF=SP\r\n"
      "[3304557]\r\nNome=Rio de Janeiro\r\nUF=RJ\r\n"
      "[4314902]\r\nNome=Porto Alegre\r\nUF=RS\r\n"};

  std::unique_ptr<TNFSeW_PadraoNacional> Writer(TNFSe& n, TVersaoNFSe v = ve100) {
    auto w = TNFSeWClass::Criar<TNFSeW_PadraoNacional>(p);
    w->NFSe = &n;
    w->VersaoNFSe = v;
    w->Ambiente = taHomologacao;
    return w;
  }
  // The document of a new writer run over n.
  std::string Gerar(TNFSe& n, TVersaoNFSe v = ve100) {
    auto w = Writer(n, v);
    w->GerarXml();
    return w->Document().GetXml();
  }
  std::unique_ptr<TNFSeR_PadraoNacional> Reader(TNFSe& n, const std::string& Xml) {
    auto r = TNFSeRClass::Criar<TNFSeR_PadraoNacional>(p);
    r->NFSe = &n;
    r->IniParams = &catalogo;
    r->Arquivo = Xml;
    return r;
  }
  // Reads Xml into n (not cleared first); the kind found.
  TtpXML Ler(TNFSe& n, const std::string& Xml) {
    auto r = Reader(n, Xml);
    r->LerXml();
    return r->tpXML;
  }

  // ---- The NFS-e fixtures
  // An NFS-e around a DPS with an amount of deductions, an unconditional discount and
  // ISS retained by the taker.
  std::string NFSeComDeducao(TNFSeNacionalTeste d = {}) {
    TNFSe n;
    PreencherValorDeducoes(n);
    n.Servico.Valores.tribMun.tpRetISSQN = trRetidoPeloTomador;
    d.Valores =
        "<valores><vBC>1290.50</vBC><pAliqAplic>2.50</pAliqAplic><vISSQN>37.50</vISSQN>"
        "<vLiq>1253.00</vLiq><xOutInf>Documento emitido por ME|Nao gera credito</xOutInf></valores>";
    return NFSeNacionalAssinada(Gerar(n), d);
  }
  // The issuer registered with the environment differs from the DPS's provider.
  std::string NFSeEmitenteDiferente() {
    TNFSe n;
    PreencherDeducoes(n);
    auto& p = n.Prestador;
    p.RazaoSocial = "Nome Antigo da Construtora";
    p.IdentificacaoPrestador.CAEPF = "98765432109876";
    p.Endereco.Complemento = "Bloco B";
    p.Contato.Email = "obras@construtora.example.com";
    p.Contato.Telefone = "1144445555";
    n.OptanteSN = osnOptanteMEEPP;
    n.RegimeApuracaoSN = raFederaisSN;
    n.RegimeEspecialTributacao = retCooperativa;
    TNFSeNacionalTeste d;
    d.Emit =
        "<emit><CNPJ>11222333000181</CNPJ><IM>7777</IM><xNome>Construtora Exemplo Ltda</xNome>"
        "<enderNac><xLgr>Rua Vergueiro</xLgr><nro>2000</nro><xBairro>Vila Mariana</xBairro>"
        "<cMun>3550308</cMun><UF>SP</UF><CEP>04101000</CEP></enderNac><fone>1155556666</fone></emit>";
    return NFSeNacionalAssinada(Gerar(n), d);
  }
  // A taker and a construction work abroad.
  std::string NFSeExterior() {
    TNFSe n;
    PreencherPrestadorCPF(n);
    n.Tomador.Endereco.CodigoPais = 2496;
    n.Intermediario.Endereco.CodigoPais = 6289;
    auto& o = n.ConstrucaoCivil.Endereco;
    o.CodigoPais = 639;
    o.CEP = "C1001";
    o.xMunicipio = "Buenos Aires";
    o.UF = "CABA";
    o.Endereco = "Avenida Corrientes";
    o.Numero = "800";
    o.Bairro = "San Nicolas";
    TNFSeNacionalTeste d;
    d.Emit =
        "<emit><CPF>12345678909</CPF><xNome>Joao Pereira</xNome><enderNac><xLgr>Rua Augusta</xLgr>"
        "<nro>5</nro><xBairro>Consolacao</xBairro><cMun>3550308</cMun><UF>SP</UF><CEP>01305000</CEP></enderNac>"
        "</emit>";
    d.Valores = "<valores><vLiq>800.00</vLiq></valores>";
    return NFSeNacionalAssinada(Gerar(n), d);
  }
  // Two deduction documents, each with its supplier.
  std::string NFSeDoisFornecedores() {
    TNFSe n;
    PreencherDeducoes(n);
    auto& l = n.Servico.Valores.DocDeducao;
    l.Delete(2);
    auto& f = l.Items(1)->fornec;
    f.Identificacao.CpfCnpj = "11.222.333/0001-81";
    f.RazaoSocial = "Empreiteira Parceira Ltda";
    f.Endereco.CodigoMunicipio = "3304557";
    f.Endereco.CEP = "20040020";
    f.Endereco.Endereco = "Rua do Ouvidor";
    f.Endereco.Numero = "50";
    f.Endereco.Bairro = "Centro";
    return NFSeNacionalAssinada(Gerar(n));
  }
  // The four fixtures, each with its name.
  std::vector<FixtureNFSe> FixturesNFSe() {
    return {{"deductions and retained ISS", NFSeComDeducao()},
            {"issuer and provider differ", NFSeEmitenteDiferente()},
            {"taker and construction work abroad", NFSeExterior()},
            {"two documents with suppliers", NFSeDoisFornecedores()}};
  }
};

// One field of the invoice as text, for comparing two invoices.
struct Campo {
  std::string Nome;
  std::function<std::string(const TNFSe&)> Valor;
};
// The fields a DPS carries.
const std::vector<Campo>& CamposDPS();
// A decimal and an integer as text, for the fields above.
std::string Num(double v);
std::string Int(int v);

// Where the official national DPS schema of a version is; "" when ../shared lacks it (the
// running test then skipped or failed, as testsupport::SharedFile says).
inline std::filesystem::path SchemaDPS(const std::string& Versao = "1.00") {
  return testsupport::SharedFile("schemas/nacional_official_zip_v1.01_20260209/" + Versao + "/DPS_v" + Versao + ".xsd");
}

// Where the official NFS-e schema of a version is; "" as SchemaDPS.
inline std::filesystem::path SchemaNFSe(const std::string& Versao = "1.00") {
  return testsupport::SharedFile("schemas/nacional_official_zip_v1.01_20260209/" + Versao + "/NFSe_v" + Versao +
                                 ".xsd");
}

// Empty when the document validates against the schema, else xmllint's messages.
inline std::string ErrosSchema(const std::string& Xml, const std::filesystem::path& Xsd) {
  return testsupport::ValidarTextoContraSchema(Xsd, Xml, "dps.xml");
}


}  // namespace vexa::teste
