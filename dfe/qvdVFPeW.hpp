// Writers of the integrator's command messages:
//   <Integrador><Identificador><Valor>session</Valor></Identificador>
//   <Componente Nome="..."><Metodo Nome="...">
//     [<Construtor><Parametros><Parametro><Nome/><Valor/></Parametro></Parametros></Construtor>]
//     <Parametros><Parametro><Nome>..</Nome><Valor>..</Valor></Parametro>...</Parametros>
//   </Metodo></Componente></Integrador>
// Every name and value is a required text of 1 to 99 characters; a value outside that
// gives an alert of the legacy writer and is written all the same.
#pragma once

#include <string>
#include <string_view>

#include "qvdGerador.hpp"

namespace vexa {

class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;

// The message helpers write through a writer they do not own.
class TConstrutor {
public:
  explicit TConstrutor(TGerador& AGerador) : FGerador(AGerador) {}
  void GerarConstructor(std::string_view Nome, const TVexaVariant& Valor);

private:
  TGerador& FGerador;
};

class TMetodo {
public:
  explicit TMetodo(TGerador& AGerador) : FGerador(AGerador) {}
  bool AdicionarParametros = true;  // open and close <Parametros> with the method
  // Opens Integrador (with the session Valor), Componente and Metodo.
  void GerarMetodo(const TVexaVariant& Valor, std::string_view Componente, std::string_view Metodo);
  void FinalizarMetodo();

private:
  TGerador& FGerador;
};

class TParametro {
public:
  explicit TParametro(TGerador& AGerador) : FGerador(AGerador) {}
  void GerarParametro(std::string_view Nome, const TVexaVariant& Valor, TVexaTipoCampo Tipo = tcStr,
                      bool ParseTextoXML = true);

private:
  TGerador& FGerador;
};

// Writers of the four payment requests (the request is not owned).
class TVFPeWriter {
public:
  virtual ~TVFPeWriter() = default;
  TGeradorOpcoes& GetOpcoes() { return FGerador.Opcoes; }
  TGerador& Gerador() { return FGerador; }
  // True when no alert was recorded.
  virtual bool GerarXml() = 0;

protected:
  // Opens the "VFP-e" method with its validator-key constructor and parameter list.
  void Abrir(int32_t Identificador, std::string_view Metodo, std::string_view ChaveAcessoValidador);
  // Closes the parameter list and the method; the result of GerarXml.
  bool Fechar();
  TGerador FGerador;
};

class TEnviarPagamentoW : public TVFPeWriter {
public:
  explicit TEnviarPagamentoW(const TEnviarPagamento& AEnviarPagamento) : FEnviarPagamento(AEnviarPagamento) {}
  bool GerarXml() override;

private:
  const TEnviarPagamento& FEnviarPagamento;
};

class TStatusPagamentoW : public TVFPeWriter {
public:
  explicit TStatusPagamentoW(const TStatusPagamento& AStatusPagamento) : FStatusPagamento(AStatusPagamento) {}
  bool GerarXml() override;

private:
  const TStatusPagamento& FStatusPagamento;
};

class TVerificarStatusValidadorW : public TVFPeWriter {
public:
  explicit TVerificarStatusValidadorW(const TVerificarStatusValidador& AVerificar) : FVerificar(AVerificar) {}
  bool GerarXml() override;

private:
  const TVerificarStatusValidador& FVerificar;
};

class TRespostaFiscalW : public TVFPeWriter {
public:
  explicit TRespostaFiscalW(const TRespostaFiscal& ARespostaFiscal) : FRespostaFiscal(ARespostaFiscal) {}
  bool GerarXml() override;

private:
  const TRespostaFiscal& FRespostaFiscal;
};

}  // namespace vexa
